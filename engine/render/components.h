#pragma once
// What the renderer draws: cameras, lights, meshes, particles and trails. All of these run and keep
// their state without a window; they simply draw nothing.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

class Texture {
public:
    static std::shared_ptr<Texture> load(const std::filesystem::path& file);  // PNG; logs and null on failure
    // Image file bytes to pixels, rows top first; null with `error` set for what cannot be read or
    // is larger than kMaxSide on a side (a damaged header must not make us allocate gigabytes).
    static std::shared_ptr<Texture> decode(std::string_view bytes, std::string* error);
    static constexpr int kMaxSide = 8192;
    static constexpr size_t kMaxFileBytes = size_t{64} << 20;
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    unsigned gl_texture = 0;  // uploaded lazily by the renderer
};

class Camera final : public Component {
    ENGINE_COMPONENT(Camera)
public:
    float fieldOfView = 60.0f;  // degrees, vertical
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0;            // cameras draw in increasing depth; later ones layer on top
    Color backgroundColor{0.45f, 0.62f, 0.85f, 1};
    bool clearSky = true;       // sky gradient behind; false layers over earlier cameras
    Vec4 rect{0, 0, 1, 1};      // viewport in 0..1

    // The lowest-depth enabled camera tagged "MainCamera", else any enabled camera.
    static Camera* main();
    // A point at (x, y) in 0..1 of the viewport and z metres in front, in the world.
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Mat4 view_matrix() const;
    Mat4 projection_matrix(float aspect) const;
    // Width over height of this camera's part of the window (16:9 without a window).
    float aspect() const;

    void on_enable() override;
    void on_disable() override;
};

enum class LightType { Directional, Point };

class Light final : public Component {
    ENGINE_COMPONENT(Light)
public:
    LightType type = LightType::Point;
    Color color{1, 1, 1, 1};
    float intensity = 1.0f;
    float range = 10.0f;  // m, point lights
    bool shadows = false; // directional only: the sun casts the shadow map

    void on_enable() override;
    void on_disable() override;
};

// A mesh from a primitive builder ("box", "cylinder", "sphere", "capsule", "ramp", "plane", "torus") with a
// colour and an optional texture. `is_static` meshes may be batched.
class MeshRenderer final : public Component {
    ENGINE_COMPONENT(MeshRenderer)
public:
    std::string mesh = "box";
    Color color{0.8f, 0.8f, 0.8f, 1};
    Asset<Texture> texture;
    bool castShadows = true;
    bool is_static = false;
    Vec3 offset{0, 0, 0};     // local offset of the mesh from the object
    Vec3 size{1, 1, 1};       // local size of the primitive before the transform's scale
    // Set by batching: drawn as part of a batch, not on its own.
    bool batched = false;

    // A mesh made by code (a shaped course piece sharing its triangles with a MeshCollider, or a
    // batch); it replaces the named primitive while set.
    void set_mesh(std::shared_ptr<const MeshData> data) { custom_mesh_ = std::move(data); }
    // The mesh drawn: the custom one, else the primitive named by `mesh` (nullptr for an unknown name).
    std::shared_ptr<const MeshData> mesh_data() const;
    // Mesh space to world: the transform, then `offset` and `size`.
    Mat4 mesh_to_world() const;

    void on_enable() override;
    void on_disable() override;

private:
    std::shared_ptr<const MeshData> custom_mesh_;
};

// Billboards in world space.
class ParticleSystem final : public Component {
    ENGINE_COMPONENT(ParticleSystem)
public:
    bool emit = true;               // emission on
    float emissionRate = 10.0f;     // particles per second
    Color startColor{1, 1, 1, 1};
    float startSize = 0.3f;         // m
    float startLifetime = 1.0f;     // s
    float startSpeed = 1.0f;        // m/s along the object's forward
    float spread = 15.0f;           // degrees of cone
    float gravityModifier = 0.0f;
    int maxParticles = 200;
    bool playOnAwake = true;

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    void Emit(int count);
    int particleCount() const { return static_cast<int>(particles_.size()); }

    struct Particle {
        Vec3 position, velocity;
        Color color;
        float size, age, lifetime;
    };
    const std::vector<Particle>& particles() const { return particles_; }

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void update() override;

private:
    bool playing_ = false;
    float carry_ = 0;
    unsigned seed_ = 12345;
    std::vector<Particle> particles_;
};

// A ribbon left behind the object while `emitting` (skid marks).
class TrailRenderer final : public Component {
    ENGINE_COMPONENT(TrailRenderer)
public:
    bool emitting = true;
    float width = 0.15f;        // m
    float time = 8.0f;          // s a point lives
    float minVertexDistance = 0.1f;
    Color color{0.08f, 0.08f, 0.08f, 0.8f};

    struct Point {
        Vec3 position, normal;
        float age;
        bool break_before;  // a gap: the trail was off before this point
    };
    const std::vector<Point>& points() const { return points_; }
    void Clear() { points_.clear(); }
    void on_enable() override;
    void on_disable() override;
    void late_update() override;

private:
    std::vector<Point> points_;
    bool was_emitting_ = false;
};

}  // namespace engine
