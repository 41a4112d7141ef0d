/*
 * Registers the drawable components' fields by name and does their CPU work: decoding images,
 * computing camera matrices, choosing meshes, and advancing particles and trails. An enabled
 * component sits in the set for its type, put there by on_enable and taken out by on_disable.
 * Image bytes go from load to decode, which checks sizes before pixels are allocated, then back to
 * load, which flips the rows. Particles advance in update and trails in late_update, and both drop
 * what has outlived its time.
 */
#include "engine/render/components.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/component_set.h"
#include "engine/core/data_file.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/numbers.h"
#include "engine/core/quality.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "engine/platform/window.h"
#include "engine/render/quality_settings.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Camera) {
    type.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("depth", &Camera::depth)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("clearSky", &Camera::clearSky)
        .field("rect", &Camera::rect);
}

// "type" names the component itself in scene files, so the light's type is written "lightType".
ENGINE_REGISTER_COMPONENT(Light) {
    type.field("lightType", &Light::type)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("shadows", &Light::shadows);
}

ENGINE_REGISTER_COMPONENT(MeshRenderer) {
    type.field("mesh", &MeshRenderer::mesh)
        .field("color", &MeshRenderer::color)
        .field("texture", &MeshRenderer::texture)
        .field("castShadows", &MeshRenderer::castShadows)
        .field("is_static", &MeshRenderer::is_static)
        .field("offset", &MeshRenderer::offset)
        .field("size", &MeshRenderer::size);
}

ENGINE_REGISTER_COMPONENT(ParticleSystem) {
    type.field("emit", &ParticleSystem::emit)
        .field("emissionRate", &ParticleSystem::emissionRate)
        .field("startColor", &ParticleSystem::startColor)
        .field("startSize", &ParticleSystem::startSize)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("spread", &ParticleSystem::spread)
        .field("gravityModifier", &ParticleSystem::gravityModifier)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .method("Play", &ParticleSystem::Play)
        .method("Stop", &ParticleSystem::Stop);
}

ENGINE_REGISTER_COMPONENT(TrailRenderer) {
    type.field("emitting", &TrailRenderer::emitting)
        .field("width", &TrailRenderer::width)
        .field("time", &TrailRenderer::time)
        .field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .field("color", &TrailRenderer::color)
        .method("Clear", &TrailRenderer::Clear);
}

// Each kind joins the set the renderer draws from while it is enabled.
void Camera::on_enable() { set_of(*this).add(*this); }
void Camera::on_disable() { set_of(*this).remove(*this); }
void Light::on_enable() { set_of(*this).add(*this); }
void Light::on_disable() { set_of(*this).remove(*this); }
void MeshRenderer::on_enable() { set_of(*this).add(*this); }
void MeshRenderer::on_disable() { set_of(*this).remove(*this); }
void ParticleSystem::on_enable() { set_of(*this).add(*this); }
void ParticleSystem::on_disable() { set_of(*this).remove(*this); }
void TrailRenderer::on_enable() { set_of(*this).add(*this); }
void TrailRenderer::on_disable() { set_of(*this).remove(*this); }

// --- Texture ---------------------------------------------------------------------------------------

namespace {

// The game's images are PNG files, and only PNG files whose chunks fit in them go on to the decoder:
// stb takes a chunk's length on trust and allocates for it before it reads, so a file of 100 bytes
// could make it ask for gigabytes (found by fuzzing).
bool png_that_fits(std::string_view b, std::string* error) {
    if (b.size() < 8 || b.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) {
        *error = "could not be read (not a PNG image)";
        return false;
    }
    // PNG lengths are big-endian. The unsigned char cast stops a byte above 0x7f from
    // sign-extending over the higher bits; 00 00 01 02 gives 258.
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
        return v;
    };
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC: a 13-byte IHDR at 8
    // puts the next chunk at 8 + 12 + 13 = 33. The loop condition keeps the subtraction below from
    // wrapping.
    for (size_t at = 8; at + 12 <= b.size();) {
        const uint32_t length = be32(at);
        if (length > b.size() - at - 12) {
            *error = "could not be read (a PNG chunk is longer than the file)";
            return false;
        }
        if (b.substr(at + 4, 4) == "IEND") break;
        at += 12 + static_cast<size_t>(length);
    }
    return true;
}

}  // namespace

// Checks the byte count first, since stb takes an int, then the chunk lengths, then the header's
// dimensions, and only then decodes. On failure `error` gets a phrase that load puts after the
// file name, so it must not be null.
std::shared_ptr<Texture> Texture::decode(std::string_view bytes, std::string* error) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        *error = "is too large";
        return nullptr;
    }
    if (!png_that_fits(bytes, error)) return nullptr;
    auto data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, size, &w, &h, &channels)) {
        const char* why = stbi_failure_reason();
        *error = std::string("could not be read (") + (why ? why : "unknown error") + ")";
        return nullptr;
    }
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        *error = "is " + std::to_string(w) + " x " + std::to_string(h) + " pixels; the limit is " +
                 std::to_string(kMaxSide) + " on a side";
        return nullptr;
    }
    // The last argument forces four channels whatever the file holds. At the 8192 limit that makes
    // 256 MiB of pixels.
    unsigned char* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        *error = std::string("could not be decoded (") + (why ? why : "unknown error") + ")";
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->width = w;
    t->height = h;
    t->rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return t;
}

std::shared_ptr<Texture> Texture::load(const std::filesystem::path& file) {
    std::string bytes, error;
    std::shared_ptr<Texture> t;
    if (read_file_bounded(file, kMaxFileBytes, &bytes, &error)) t = decode(bytes, &error);
    if (!t) {
        log::error("texture '" + file.string() + "' " + error + "; meshes using it draw without it");
        return nullptr;
    }
    // Rows bottom first, as GL samples them with v up.
    const size_t row = static_cast<size_t>(t->width) * 4;
    // Half the height is enough because each step swaps a pair: with 5 rows, 0 trades with 4, 1
    // with 3, and 2 stays.
    for (int y = 0; y < t->height / 2; ++y)
        std::swap_ranges(t->rgba.data() + row * y, t->rgba.data() + row * (y + 1),
                         t->rgba.data() + row * (t->height - 1 - y));
    return t;
}

// --- Camera ----------------------------------------------------------------------------------------

Camera* Camera::main() {
    Engine* e = Engine::current_or_null();
    if (!e) return nullptr;
    Camera *tagged = nullptr, *any = nullptr;
    // The comparisons are strict, so of two cameras with equal depth the one met first in the set
    // wins.
    for (Camera* c : e->enabled_set<Camera>().items()) {
        if (c->object().compare_tag("MainCamera") && (!tagged || c->depth < tagged->depth)) tagged = c;
        if (!any || c->depth < any->depth) any = c;
    }
    return tagged ? tagged : any;
}

float Camera::aspect() const {
    Vec2 size = Application::screen_size();
    if (Window* w = Window::current()) size = w->drawable_size();
    // rect.z and rect.w are fractions of the window's width and height: 1920 x 1080 with rect {0,
    // 0, 0.5, 1} gives 960 / 1080, about 0.89. An area with no size falls back to 16:9 rather than
    // dividing by zero.
    float width = size.x * rect.z, height = size.y * rect.w;
    return height > 0 && width > 0 ? width / height : 16.0f / 9.0f;
}

Mat4 Camera::view_matrix() const {
    // The camera looks along its +z; GL looks along -z, so the view flips z.
    Mat4 rigid = glm::translate(Mat4(1), transform().position()) * glm::mat4_cast(transform().rotation());
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(rigid);
}

Mat4 Camera::projection_matrix(float aspect) const {
    // Perspective divides by the distance between the planes, so far is held at least 0.01 beyond
    // near.
    float n = std::max(nearClipPlane, 0.001f);
    float f = std::max(farClipPlane, n + 0.01f);
    return glm::perspective(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), aspect, n, f);
}

// Half the view's height at distance z is t * z, and half its width is that times the aspect. At
// 60 degrees t is 0.577, so viewport (1, 0.5, 10) at 16:9 lies 10.26 to the right, 0 up and 10
// ahead.
Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
    float t = std::tan(glm::radians(fieldOfView) * 0.5f);
    Vec3 local{(viewport.x * 2 - 1) * t * aspect() * viewport.z, (viewport.y * 2 - 1) * t * viewport.z, viewport.z};
    return transform().position() + transform().rotation() * local;
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    Vec3 local = glm::inverse(transform().rotation()) * (world - transform().position());
    float t = std::tan(glm::radians(fieldOfView) * 0.5f);
    // A point level with the camera has no projection, so it reports the centre. Behind the camera
    // z is negative and x and y come out mirrored, so callers need to look at z first.
    if (std::abs(local.z) < 1e-6f) return {0.5f, 0.5f, local.z};
    return {local.x / (local.z * t * aspect()) * 0.5f + 0.5f, local.y / (local.z * t) * 0.5f + 0.5f, local.z};
}

// --- MeshRenderer -----------------------------------------------------------------------------------

std::shared_ptr<const MeshData> MeshRenderer::mesh_data() const {
    if (custom_mesh_) return custom_mesh_;
    return primitive_mesh(mesh);
}

Mat4 MeshRenderer::mesh_to_world() const {
    // size acts first, then offset, then the transform: a vertex at x = 0.5 with size 2 and offset
    // 1 reaches 2 in the object's frame.
    return glm::scale(glm::translate(transform().local_to_world(), offset), size);
}

// --- ParticleSystem ---------------------------------------------------------------------------------

namespace {
float random01(unsigned& seed) {
    // Unsigned overflow wraps, which this step relies on. Dropping the low 8 bits leaves 24, which
    // a float holds exactly, so the result is at least 0 and below 1.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
}
}  // namespace

void ParticleSystem::awake() { playing_ = playOnAwake; }

void ParticleSystem::Play() { playing_ = true; }

// Living particles still move and age in update. The pending fraction is dropped, so a later Play
// starts from zero.
void ParticleSystem::Stop() {
    playing_ = false;
    carry_ = 0;
}

void ParticleSystem::Emit(int count) {
    // The quality share scales the cap as well as the rate: 200 at a share of 0.25 allows 50.
    // Neither playing_ nor emit is consulted, so a direct call works while stopped.
    const int cap = std::max(0, static_cast<int>(std::lround(maxParticles * quality::particle_share())));
    const Vec3 origin = transform().position();
    const Quat rot = transform().rotation();
    const float cone = glm::radians(std::clamp(spread, 0.0f, 180.0f));
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < cap; ++i) {
        // A direction inside the cone about forward, spread evenly over its solid angle.
        float cos_max = std::cos(cone);
        // Equal steps in the cosine cover equal areas of a sphere; picking the angle evenly would
        // crowd the axis. A spread of 15, measured from forward to the cone's edge, keeps cz
        // between about 0.966 and 1.
        float cz = 1 - random01(seed_) * (1 - cos_max);
        float sz = std::sqrt(std::max(0.0f, 1 - cz * cz));
        float phi = random01(seed_) * 6.2831853f;
        Vec3 dir = rot * Vec3(sz * std::cos(phi), sz * std::sin(phi), cz);
        particles_.push_back({origin, dir * startSpeed, startColor, startSize, 0.0f, std::max(startLifetime, 0.001f)});
    }
}

void ParticleSystem::update() {
    const float dt = Time::delta_time();
    // carry_ keeps the fraction of a particle still owed. At a rate of 10, a share of 1 and 0.016
    // s frames it grows by 0.16; the seventh frame reaches 1.12, emits one and keeps 0.12.
    if (playing_ && emit && emissionRate > 0) {
        // Lower quality levels emit fewer, so the same effect costs less to draw.
        carry_ += emissionRate * quality::particle_share() * dt;
        // A rate too high to count saturates (Emit stops at the cap) instead of converting undefined.
        int due = saturating_cast<int>(carry_);
        carry_ = std::isfinite(carry_) ? carry_ - static_cast<float>(due) : 0.0f;
        Emit(due);
    } else {
        carry_ = 0;
    }
    // New particles move in the frame they are born, so none sits at the emitter.
    const Vec3 gravity = Vec3(0, -9.81f, 0) * gravityModifier;
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

// --- TrailRenderer ----------------------------------------------------------------------------------

void TrailRenderer::late_update() {
    const float dt = Time::delta_time();
    for (auto& p : points_) p.age += dt;
    std::erase_if(points_, [this](const Point& p) { return p.age >= time; });
    // Expiry can remove the points before a gap, leaving the new front marked with nothing before
    // it to break from.
    if (!points_.empty()) points_.front().break_before = false;

    if (emitting) {
        const Vec3 here = transform().position();
        bool far_enough = points_.empty() || glm::distance(points_.back().position, here) >= minVertexDistance;
        // Emission that resumes adds a point however near the last one. If older points remain it
        // is marked as a gap, so a trail stopped at x = 0 and resumed at x = 5 is not joined
        // across.
        if (!was_emitting_ || far_enough)
            points_.push_back({here, kUp, 0.0f, !was_emitting_ && !points_.empty()});
    }
    // Saved last, because the test above needs the value from the previous call.
    was_emitting_ = emitting;
}

}  // namespace engine
