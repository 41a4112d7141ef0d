/*
 * Draws the scene with OpenGL, one frame per call to render(), and leaves the picture in the
 * window's back buffer. A frame first sizes its target, then collects cameras, meshes and lights,
 * fills the shadow map from the sun, and draws each camera's view: opaque meshes, sky, transparent
 * meshes, then trails and particles. FrameView carries what these steps share and is filled in
 * step by step, so their order matters; CameraView and LitState do the same for one camera. GPU
 * copies of meshes and textures and the compiled shader variants are kept between frames.
 * Everything here needs the window's GL context to be current.
 */
#include "engine/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/component_set.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/platform/window.h"
#include "engine/render/components.h"
#include "engine/render/quality_settings.h"
#include "engine/render/scene_look.h"

namespace engine {

namespace {

// Set by the constructor once init() is done and cleared by the destructor of the same renderer;
// null outside that span. It does not own the renderer.
Renderer* g_renderer = nullptr;

// --- shaders -------------------------------------------------------------------------------------
// GLSL 330 core, kept to what GLSL ES 300 also takes (the phone build swaps the version line).

const char* kLitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform mat4 u_view_proj;
uniform mat4 u_shadow_matrix;
uniform float u_normal_bias;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_shadow;
invariant gl_Position;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = normalize(u_normal_matrix * a_normal);
    v_uv = a_uv;
    v_color = a_color;
    v_shadow = u_shadow_matrix * vec4(world.xyz + v_normal * u_normal_bias, 1.0);
    gl_Position = u_view_proj * world;
}
)";

// Colours are squared on the way in and rooted on the way out, so the light and fog uniforms must
// arrive already linear. Shadows reach full strength a twelfth of the map in from its border. A
// point light at half its range has (1 - 0.5)² = 0.25 of its strength, and a surface turned away
// from it still receives 0.35 of that.
const char* kLitFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_shadow;
uniform vec4 u_color;
uniform sampler2D u_texture;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_texel;
uniform vec3 u_ambient_sky;
uniform vec3 u_ambient_ground;
#if POINT_LIGHTS > 0
uniform vec4 u_point_position[POINT_LIGHTS];
uniform vec3 u_point_color[POINT_LIGHTS];
#endif
uniform vec3 u_camera_position;
uniform vec3 u_fog_color;
uniform float u_fog_density;
out vec4 o_color;

// SHADOW_TAPS (0, 1 or 4), TEXTURED and POINT_LIGHTS (how many, 0 to 8) pick the variant: a software rasteriser runs
// both sides of a branch, so what a draw does not need is compiled out rather than skipped.
float sun_visibility() {
#if SHADOW_TAPS == 0
    return 1.0;
#else
    vec3 p = v_shadow.xyz / v_shadow.w;
#if SHADOW_TAPS == 1
    float lit = texture(u_shadow_map, p);
#else
    float o = u_shadow_texel * 0.75;
    float lit = 0.25 * (texture(u_shadow_map, p + vec3(-o, -o, 0.0)) + texture(u_shadow_map, p + vec3(o, -o, 0.0)) +
                        texture(u_shadow_map, p + vec3(-o, o, 0.0)) + texture(u_shadow_map, p + vec3(o, o, 0.0)));
#endif
    // Fade out towards the edge of the shadowed area instead of ending on a line; nothing beyond it.
    vec2 edge = min(p.xy, 1.0 - p.xy);
    float fade = clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0) * step(p.z, 1.0);
    return mix(1.0, lit, fade);
#endif
}

void main() {
    vec4 base = u_color * v_color;
#if TEXTURED
    base *= texture(u_texture, v_uv);
#endif
    // Light adds up in linear space; gamma 2 (square in, square root out) is close enough and cheap.
    vec3 albedo = base.rgb * base.rgb;
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    float sun = max(dot(n, u_sun_dir), 0.0) * sun_visibility();
    vec3 light = mix(u_ambient_ground, u_ambient_sky, n.y * 0.5 + 0.5) + u_sun_color * sun;
#if POINT_LIGHTS > 0
    // A fixed count: a software rasteriser runs a loop of unknown length, indexing as it goes, at
    // several times the cost of the same lights unrolled.
    for (int i = 0; i < POINT_LIGHTS; ++i) {
        vec3 d = u_point_position[i].xyz - v_world;
        float dist = length(d);
        float fall = clamp(1.0 - dist / u_point_position[i].w, 0.0, 1.0);
        light += u_point_color[i] * (fall * fall) * (0.35 + 0.65 * max(dot(n, d / max(dist, 1e-4)), 0.0));
    }
#endif
    vec3 c = albedo * light;
    float f = u_fog_density * length(v_world - u_camera_position);
    c = mix(c, u_fog_color, 1.0 - exp(-f * f));
    o_color = vec4(sqrt(c), base.a);
}
)";

// Reads just attribute 0, so the shadow pass can draw with the same vertex arrays as the lit
// shaders. Here u_view_proj is the light's matrix, not a camera's.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_view_proj;
invariant gl_Position;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    gl_Position = u_view_proj * world;
}
)";

// The colour goes nowhere, because the shadow framebuffer has its draw buffer set to GL_NONE; the
// depth the rasteriser writes is the result.
const char* kDepthFragment = R"(
precision highp float;
out vec4 o_color;
void main() { o_color = vec4(1.0); }
)";

// The sky is drawn after the opaque world at the far plane, so only what shows of it is shaded.
const char* kSkyVertex = R"(
uniform mat4 u_inverse_view_proj;
uniform vec3 u_camera_position;
out vec3 v_ray;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far_point = u_inverse_view_proj * vec4(p, 1.0, 1.0);
    v_ray = far_point.xyz / far_point.w - u_camera_position;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Works in display colours and takes no square root at the end, unlike the mesh and sprite
// shaders, so its uniforms are passed without squaring. The square root of the height makes the
// zenith colour come in quickly: at dir.y = 0.25 the mix is already half way. Below the horizon
// the ground colour is complete at dir.y = -1/6.
const char* kSkyFragment = R"(
precision highp float;
in vec3 v_ray;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
out vec4 o_color;
void main() {
    vec3 dir = normalize(v_ray);
    float up = dir.y;
    vec3 c = up >= 0.0 ? mix(u_horizon, u_zenith, sqrt(up)) : mix(u_horizon, u_ground, clamp(-up * 6.0, 0.0, 1.0));
    float s = max(dot(dir, u_sun_dir), 0.0);
    float glow = s * s;
    glow *= glow;
    glow *= glow;  // s^8: the warm haze round the sun
    c += u_sun_color * (glow * 0.16 + smoothstep(0.9995, 0.9998, s) * 1.5);
    o_color = vec4(c, 1.0);
}
)";

// Particles and trails: camera-facing or flat quads with a colour, fogged like the meshes.
const char* kSpriteVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_world = a_position;
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_view_proj * vec4(a_position, 1.0);
}
)";

// With u_round set, alpha falls from the middle of the quad to nothing at radius 1, which rounds
// off the corners. The factor 1.6 with the final min gives a solid core: for a vertex alpha of 1
// it reaches out to radius 0.375, where (1 - 0.375) * 1.6 = 1. Nearly clear pixels are discarded
// before any fog or blending.
const char* kSpriteFragment = R"(
precision highp float;
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
uniform int u_round;
uniform vec3 u_camera_position;
uniform vec3 u_fog_color;
uniform float u_fog_density;
out vec4 o_color;
void main() {
    float a = v_color.a;
    if (u_round != 0) {
        float r = length(v_uv * 2.0 - 1.0);
        a *= clamp(1.0 - r, 0.0, 1.0) * 1.6;
    }
    if (a <= 0.003) discard;
    float f = u_fog_density * length(v_world - u_camera_position);
    vec3 c = mix(v_color.rgb * v_color.rgb, u_fog_color, 1.0 - exp(-f * f));
    o_color = vec4(sqrt(c), min(a, 1.0));
}
)";

// The defines go between the version line and the body, since #version has to come first and the
// body tests them with #if. A shader that fails is logged and still returned, so the caller's link
// step then fails and logs as well.
GLuint compile(GLenum kind, const char* body, const char* name, const std::string& defines) {
    std::string source = std::string("#version 330 core\n") + defines + body;
    const char* src = source.c_str();
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[2048];
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        log::error(std::string("renderer: shader '") + name + "' does not compile: " + info);
    }
    return s;
}

// A linked GL program with a cache of its uniform locations. It has no destructor: release()
// deletes the programs.
struct Program {
    GLuint id = 0;
    std::map<std::string, GLint, std::less<>> locations;

    // The same defines go to both stages, so vertex and fragment code agree on the variant.
    void build(const char* vs, const char* fs, const char* name, const std::string& defines = "") {
        GLuint v = compile(GL_VERTEX_SHADER, vs, name, defines), f = compile(GL_FRAGMENT_SHADER, fs, name, defines);
        id = glCreateProgram();
        glAttachShader(id, v);
        glAttachShader(id, f);
        glLinkProgram(id);
        // Deleting an attached shader just marks it; GL frees it when the program goes.
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char info[2048];
            glGetProgramInfoLog(id, sizeof info, nullptr, info);
            log::error(std::string("renderer: shader '") + name + "' does not link: " + info);
        }
    }
    // Asks GL once per name and remembers the answer, including -1 for a uniform the variant does
    // not have. GL ignores writes to location -1, which is why use_lit can set the whole list of
    // uniforms on a variant that compiled some of them out. The transparent comparator lets the
    // lookup run without building a string.
    GLint at(std::string_view uniform) {
        auto it = locations.find(uniform);
        if (it != locations.end()) return it->second;
        GLint l = glGetUniformLocation(id, std::string(uniform).c_str());
        locations.emplace(std::string(uniform), l);
        return l;
    }
    // The setters write to whichever program is in use, not to this one by its id, so
    // glUseProgram(id) has to come first.
    void set(std::string_view u, const Mat4& m) { glUniformMatrix4fv(at(u), 1, GL_FALSE, glm::value_ptr(m)); }
    void set(std::string_view u, const glm::mat3& m) { glUniformMatrix3fv(at(u), 1, GL_FALSE, glm::value_ptr(m)); }
    void set(std::string_view u, const Vec3& v) { glUniform3fv(at(u), 1, glm::value_ptr(v)); }
    void set(std::string_view u, const Vec4& v) { glUniform4fv(at(u), 1, glm::value_ptr(v)); }
    void set(std::string_view u, float f) { glUniform1f(at(u), f); }
    void set(std::string_view u, int i) { glUniform1i(at(u), i); }
};

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }
Vec3 linear(const Color& c) { return rgb(c) * rgb(c); }  // gamma 2, as the shaders use

// The GL names of one uploaded mesh, with a weak reference that tells when its source has gone. It
// has no destructor, since gpu_mesh copies it into the map; whoever drops an entry calls free()
// first or the GL objects leak.
struct GpuMesh {
    std::weak_ptr<const MeshData> source;
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei index_count = 0;
    void free() {
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ebo);
    }
};

// One mesh to draw this frame, with its bounds in world space: the sphere (centre, radius) serves
// culling and light reach, the box (centre, extent) serves the near-to-far order. The pointers are
// borrowed and hold for this frame.
struct Draw {
    MeshRenderer* renderer;
    GpuMesh* mesh;
    Mat4 model;
    Vec3 centre;
    float radius;
    GLuint texture;
    Vec3 extent{0};  // half size of the world box round the mesh
};

// Already in world space, so sprites need no model matrix. The fields match the attribute pointers
// set in init() and the locations in kSpriteVertex; change all three together.
struct SpriteVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 color;
};

// Planes of a view-projection as (normal, distance), normals pointing inwards.
std::array<Vec4, 6> frustum_planes(const Mat4& m) {
    // glm stores columns, so after the transpose t[i] is row i of the matrix. A point is inside
    // when -w <= x <= w, and likewise for y and z, which gives row 3 plus or minus rows 0, 1 and
    // 2.
    glm::mat4 t = glm::transpose(m);
    std::array<Vec4, 6> p = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    // With a normal of unit length the plane equation yields a distance in world units, which
    // sphere_visible compares with a radius.
    for (auto& q : p) q /= glm::length(Vec3(q));
    return p;
}

// Rejects a sphere that lies wholly behind one plane: at signed distance -3 a radius of 2 is out,
// at -1 it is in. A sphere near a corner of the frustum can pass though nothing of it shows, which
// costs a draw but loses no mesh.
bool sphere_visible(const std::array<Vec4, 6>& planes, const Vec3& c, float r) {
    for (const auto& p : planes)
        if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
}

// What every pass of one frame shares.
struct FrameView {
    // A copy, because render_frame turns multisampling off in it for software rasterisers.
    quality::Settings q;
    Renderer::Environment env;  // the renderer's, or the scene's own look while one is enabled
    int window_w = 1, window_h = 1, width = 1, height = 1;
    bool direct = true;  // drawn straight into the window's buffer
    // 0 is the window's own framebuffer.
    GLuint target = 0;
    std::vector<Camera*> cameras;
    Camera* view_camera = nullptr;  // whose view the shadow map covers
    Light* sun = nullptr;
    // At most eight once gather_lights has run, the most the lit shader's variants are made for.
    std::vector<Light*> points;
    // sun_travel is the way the light moves and sun_dir its opposite, from a surface towards the
    // sun. sun_color is linear and includes the intensity.
    Vec3 sun_travel{0}, sun_dir{0}, sun_color{0};
    bool shadows = false;
    // Takes a world position to shadow map coordinates and depth, each from 0 to 1.
    Mat4 shadow_matrix{1};
    // The width of one shadow texel in the world; the lit shader's normal bias is a multiple of
    // it.
    float shadow_texel_world = 0;
    // The sphere the shadow map covers. draw_lit leaves the shadow lookup out for meshes that do
    // not touch it.
    Vec3 shadow_centre{0};
    float shadow_radius = 0;
};

// One camera's part of the frame.
struct CameraView {
    // In pixels of the frame's target, which may be smaller than the window.
    int x = 0, y = 0, w = 1, h = 1;
    // Fog is at least 1.98 / draw_distance dense. At the draw distance the shader then has f =
    // 1.98 and 1 - exp(-1.98²) = 0.98, so a mesh about to be cut off shows just 2% of its own
    // colour.
    float draw_distance = 0, fog_density = 0;
    Mat4 view_proj{1};
    Vec3 position{0}, zenith{0}, horizon{0}, fog_linear{0};
};

// What is bound while lit meshes draw.
struct LitState {
    // Lets draw_lit skip binds that would change nothing. A pass that binds another program or
    // vertex array in between has to reset the matching field, as sky_pass does. The start value
    // ~0u matches no texture in use, so the first draw binds its own.
    Program* program = nullptr;
    GLuint vao = 0, texture = ~0u;
};

// The 3D pass never draws fewer than this share of the window's pixels a side (a quarter of them).
constexpr float kDynamicFloor = 0.5f;

}  // namespace

struct Renderer::Impl {
    // Borrowed; the destructor compares it with the current window to learn whether the context
    // still exists.
    Window* window;
    // counting fills up while a frame is drawn and is copied to stats at its end, so stats() shows
    // a finished frame.
    Stats stats, counting;
    Environment environment;
    bool software = false;  // a rasteriser on the CPU (Mesa's llvmpipe and kin)

    // Holds the frame near its budget by scaling the 3D pass: a share of the preset's render scale,
    // lowered while frames take longer than the budget and raised again when they have room.
    struct Dynamic {
        bool on = false;
        float factor = 1;
        // 0 means no frame has been measured yet; the next one then sets the average outright.
        double average = 0;  // s of work a frame, smoothed
        int settle = 0;      // frames to wait before the next change shows in the average
        std::chrono::steady_clock::time_point last{};
    } dynamic;
    void track_frame_time();

    Program depth, sky, sprite;
    // Lit variants by shadow taps (0, 1, 4), texture and point light count; built when first needed.
    std::map<int, Program> lit_variants;
    long long camera_pass_serial = 0;       // bumped for every camera drawn
    // Keyed by GL program id. A variant not seen before reads as 0 here, and the serial is at
    // least 1 by the time a pass draws, so a new variant gets its values.
    std::map<int, long long> variant_pass;  // the pass whose frame values a variant holds
    // The key packs the three choices without overlap, as the point light count stays below 16: 4
    // taps, textured, 3 lights gives (4 * 2 + 1) * 16 + 3 = 147. A new combination compiles in the
    // middle of a pass. The reference stays good while other variants are added, because a
    // std::map does not move its nodes; LitState relies on that.
    Program& lit_variant(int taps, bool textured, int points) {
        int key = (taps * 2 + (textured ? 1 : 0)) * 16 + points;
        auto it = lit_variants.find(key);
        if (it != lit_variants.end()) return it->second;
        Program& p = lit_variants[key];
        std::string defines = "#define SHADOW_TAPS " + std::to_string(taps) + "\n#define TEXTURED " + (textured ? "1" : "0") +
                              "\n#define POINT_LIGHTS " + std::to_string(points) + "\n";
        p.build(kLitVertex, kLitFragment, "lit", defines);
        return p;
    }
    // A core profile context draws nothing without a vertex array bound, even when the shader
    // reads no attributes, as the sky's does not.
    GLuint empty_vao = 0;
    // Stands for no texture: gather_draws starts each mesh with it, and draw_lit compares against
    // it to pick the untextured variant.
    GLuint white_texture = 0;
    // Keyed by address, which can come round again once a mesh is freed; the weak reference in
    // each entry tells the old mesh from the new.
    std::map<const MeshData*, GpuMesh> meshes;
    std::map<const Texture*, std::pair<std::weak_ptr<Texture>, GLuint>> textures;
    // Names already reported, so that a missing mesh is logged once and not on every frame.
    std::set<std::string> unknown_meshes;

    // Off-screen target: colour and depth, multisampled when the quality level asks for it.
    GLuint fbo = 0, fbo_color = 0, fbo_depth = 0;
    int fbo_w = 0, fbo_h = 0, fbo_samples = -1;

    GLuint shadow_fbo = 0, shadow_texture = 0;
    int shadow_size = 0;
    bool shadow_filtered = false;

    GLuint sprite_vao = 0, sprite_vbo = 0;
    // Refilled for each camera; kept as a member so that its memory is reused.
    std::vector<SpriteVertex> sprite_vertices;
    std::vector<TrailRenderer::Point> trail_points;

    std::vector<Draw> draws;
    // Distance and draw, sorted near to far. The pointers lead into draws, which must not grow or
    // be reordered after gather_draws.
    std::vector<std::pair<float, const Draw*>> opaque;
    long long frame = 0;

    void init();
    void release();
    GpuMesh* gpu_mesh(const std::shared_ptr<const MeshData>& data);
    GLuint gpu_texture(const std::shared_ptr<Texture>& tex);
    void ensure_target(int w, int h, int samples);
    void ensure_shadow_map(int size, bool filtered);
    // The null pointer is offset 0 in the index buffer recorded by the bound vertex array, so the
    // mesh's array must be bound first. Going through here keeps the counts right.
    void draw_elements(GLsizei count) {
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
        ++counting.draw_calls;
        counting.triangles += count / 3;
    }

    void render_frame();
    void choose_target(FrameView& f);
    void gather_cameras(Engine& engine, FrameView& f);
    void clear_target(const FrameView& f);
    void gather_draws(Engine& engine);
    void gather_lights(Engine& engine, FrameView& f);
    void shadow_pass(FrameView& f);
    void camera_pass(Engine& engine, const FrameView& f, Camera& cam);
    void use_lit(const FrameView& f, const CameraView& v, LitState& state, int taps, bool textured, bool points);
    void draw_lit(const FrameView& f, const CameraView& v, LitState& state, const Draw& d);
    void opaque_pass(const FrameView& f, const CameraView& v, LitState& lit, std::vector<const Draw*>& transparent);
    void sky_pass(const FrameView& f, const CameraView& v, LitState& lit);
    void transparent_pass(const FrameView& f, const CameraView& v, LitState& lit, std::vector<const Draw*>& transparent);
    void sprite_pass(Engine& engine, const CameraView& v, const Camera& cam);
    void resolve(const FrameView& f);
    void forget_unused_meshes();
};

// init() calls GL at once, so the window's context has to be current here.
Renderer::Renderer(Window& window) : impl_(std::make_unique<Impl>()) {
    impl_->window = &window;
    impl_->init();
    g_renderer = this;
}

Renderer::~Renderer() {
    if (g_renderer == this) g_renderer = nullptr;
    // When the window has gone first its context took every GL object with it.
    if (Window::current() == impl_->window) impl_->release();
}

Renderer* Renderer::current() { return g_renderer; }
const Renderer::Stats& Renderer::stats() const { return impl_->stats; }
Renderer::Environment& Renderer::environment() { return impl_->environment; }

// Goes back to the preset's full scale and drops the old average, so the next measured frame
// starts it afresh.
void Renderer::set_dynamic_resolution(bool on) {
    impl_->dynamic.on = on;
    impl_->dynamic.factor = 1;
    impl_->dynamic.average = 0;
}

bool Renderer::software() const { return impl_->software; }

// The frame time is tracked first because it may change the factor that choose_target reads in
// this same frame.
void Renderer::render() {
    impl_->track_frame_time();
    impl_->counting = {};
    impl_->render_frame();
    impl_->stats = impl_->counting;
    ++impl_->frame;
}

// From one render to the next is a whole frame: the game's work, the GUI and the present, less what
// the window slept to hold 60 Hz. Pixels cost in proportion to the scale's square.
void Renderer::Impl::track_frame_time() {
    using clock = std::chrono::steady_clock;
    const auto now = clock::now();
    // Updated even while scaling is off, so that switching it on later measures one frame and not
    // the whole time since start.
    const auto last = std::exchange(dynamic.last, now);
    if (!dynamic.on || last == clock::time_point{}) return;
    constexpr double kBudget = 1.0 / 60;
    // A load or a stall is not the renderer's pace.
    double work = std::chrono::duration<double>(now - last).count() - window->paced_seconds();
    // One long stall then counts as 50 ms at most: an average of 16 ms moves to 16 * 0.9 + 50 *
    // 0.1 = 19.4 ms. The lower bound catches a paced time longer than the measured interval.
    work = std::clamp(work, 0.0, 3 * kBudget);
    dynamic.average = dynamic.average > 0 ? dynamic.average * 0.9 + work * 0.1 : work;
    // The average goes on updating while this counts down. After 20 frames the old scale's share
    // in it has shrunk to 0.9^20, about 12%, so the next decision rests on the new scale.
    if (dynamic.settle > 0) {
        --dynamic.settle;
        return;
    }
    // Between 70% and 105% of the budget, about 11.7 to 17.5 ms, the factor stays put, which stops
    // it from swinging to and fro. Above that it aims at 95% of the budget: at 20 ms and factor 1,
    // sqrt(15.83 / 20) = 0.89, which rounds to 0.9. One step lowers it to no less than 0.85 times
    // its value before rounding.
    float next = dynamic.factor;
    if (dynamic.average > kBudget * 1.05)
        next = dynamic.factor * static_cast<float>(std::max(0.85, std::sqrt(kBudget * 0.95 / dynamic.average)));
    else if (dynamic.average < kBudget * 0.7)
        next = dynamic.factor * 1.05f;
    // In steps of a twentieth, so that the target is not rebuilt for every small change.
    next = std::clamp(std::round(next * 20) / 20, 0.05f, 1.0f);
    if (next != dynamic.factor) {
        dynamic.factor = next;
        dynamic.settle = 20;
    }
}

void Renderer::Impl::init() {
    // The driver's renderer string is the sign of a software rasteriser. render_frame then drops
    // multisampling.
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
        const std::string renderer = name;
        for (const char* soft : {"llvmpipe", "softpipe", "SWR", "Software Rasterizer", "swrast"})
            if (renderer.find(soft) != std::string::npos) software = true;
    }
    // The lit variants are not built here but by lit_variant, when a draw first asks for them.
    depth.build(kDepthVertex, kDepthFragment, "depth");
    sky.build(kSkyVertex, kSkyFragment, "sky");
    sprite.build(kSpriteVertex, kSpriteFragment, "sprite");
    glGenVertexArrays(1, &empty_vao);

    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_texture);
    glBindTexture(GL_TEXTURE_2D, white_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &sprite_vao);
    glGenBuffers(1, &sprite_vbo);
    glBindVertexArray(sprite_vao);
    // Each attribute pointer records the buffer bound at the time, so the bind comes before them.
    // sprite_pass later refills this buffer under the same name, and the vertex array stays valid.
    glBindBuffer(GL_ARRAY_BUFFER, sprite_vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(offsetof(SpriteVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
    glBindVertexArray(0);
}

// Needs the context current. GL ignores the name 0 in these calls, so targets that were never
// created do no harm.
void Renderer::Impl::release() {
    for (auto& [k, m] : meshes) m.free();
    meshes.clear();
    for (auto& [k, t] : textures) glDeleteTextures(1, &t.second);
    textures.clear();
    for (auto& [key, p] : lit_variants) glDeleteProgram(p.id);
    lit_variants.clear();
    for (GLuint p : {depth.id, sky.id, sprite.id}) glDeleteProgram(p);
    glDeleteVertexArrays(1, &empty_vao);
    glDeleteVertexArrays(1, &sprite_vao);
    glDeleteBuffers(1, &sprite_vbo);
    glDeleteTextures(1, &white_texture);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &fbo_color);
    glDeleteRenderbuffers(1, &fbo_depth);
    glDeleteFramebuffers(1, &shadow_fbo);
    glDeleteTextures(1, &shadow_texture);
}

// Returns the GPU copy of a mesh, uploading it the first time. The copy is found by address and
// not compared with its source, so a change made in place to MeshData does not reach the GPU. The
// pointer stays good while other meshes are added, as std::map nodes do not move.
GpuMesh* Renderer::Impl::gpu_mesh(const std::shared_ptr<const MeshData>& data) {
    auto it = meshes.find(data.get());
    if (it != meshes.end()) {
        if (!it->second.source.expired()) return &it->second;
        // The address was freed and reused by another mesh.
        it->second.free();
        meshes.erase(it);
    }
    // 36 bytes: eight floats and four colour bytes. The attribute pointers below and the locations
    // in kLitVertex follow this layout.
    struct Vertex {
        float position[3], normal[3], uv[2];
        unsigned char color[4];
    };
    std::vector<Vertex> vs(data->positions.size());
    // Positions set the vertex count. Normals, uvs and colours may be missing or short; the gaps
    // become an upward normal, uv (0, 0) and a default Color.
    for (size_t i = 0; i < vs.size(); ++i) {
        Vec3 p = data->positions[i];
        Vec3 n = i < data->normals.size() ? data->normals[i] : kUp;
        Vec2 uv = i < data->uvs.size() ? data->uvs[i] : Vec2(0);
        Color c = i < data->colors.size() ? data->colors[i] : Color{};
        // Clamped before rounding, since a value above 1 would wrap round in a byte. For example
        // 0.5 becomes 127.5 and rounds to 128.
        auto byte = [](float f) { return static_cast<unsigned char>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
        vs[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {byte(c.r), byte(c.g), byte(c.b), byte(c.a)}};
    }
    GpuMesh m;
    m.source = data;
    m.index_count = static_cast<GLsizei>(data->indices.size());
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vs.size() * sizeof(Vertex)), vs.data(), GL_STATIC_DRAW);
    // The index buffer binding is part of the vertex array, so it is made while m.vao is bound;
    // draw_elements depends on finding it there.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data->indices.size() * sizeof(unsigned)),
                 data->indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    // GL_TRUE scales the bytes back to 0 to 1, so 255 arrives in the shader as 1.0.
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    // Points at the map's copy, not at the local m.
    return &(meshes[data.get()] = m);
}

// Falls back to the white texture for a null or empty one, which also gives the mesh the
// untextured variant. Like gpu_mesh it looks up by address and replaces an entry whose texture has
// expired, as another texture may now live at that address.
GLuint Renderer::Impl::gpu_texture(const std::shared_ptr<Texture>& tex) {
    if (!tex || tex->width <= 0 || tex->height <= 0) return white_texture;
    auto it = textures.find(tex.get());
    if (it != textures.end() && !it->second.first.expired()) return it->second.second;
    if (it != textures.end()) {
        glDeleteTextures(1, &it->second.second);
        textures.erase(it);
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width, tex->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex->rgba.data());
    // The minifying filter below blends between mip levels, and without a full set of them the
    // texture would be incomplete and sample as black.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    tex->gl_texture = id;
    textures[tex.get()] = {tex, id};
    return id;
}

// Makes the off-screen target fit the wanted size and sample count. Renderbuffers are enough,
// because no shader reads the picture: resolve() copies it to the window.
void Renderer::Impl::ensure_target(int w, int h, int samples) {
    // Nought and one both mean no multisampling; folding them together avoids a rebuild when a
    // setting goes from one to the other.
    if (samples <= 1) samples = 0;
    if (fbo && w == fbo_w && h == fbo_h && samples == fbo_samples) return;
    if (!fbo) glGenFramebuffers(1, &fbo);
    if (!fbo_color) glGenRenderbuffers(1, &fbo_color);
    if (!fbo_depth) glGenRenderbuffers(1, &fbo_depth);
    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    samples = std::min(samples, static_cast<int>(max_samples));
    glBindRenderbuffer(GL_RENDERBUFFER, fbo_color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, fbo_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, fbo_color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fbo_depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        log::error("renderer: the off-screen target of " + std::to_string(w) + "x" + std::to_string(h) + " is incomplete");
    fbo_w = w;
    fbo_h = h;
    fbo_samples = samples;
}

void Renderer::Impl::ensure_shadow_map(int size, bool filtered) {
    if (size == shadow_size && filtered == shadow_filtered) return;
    shadow_filtered = filtered;
    if (!shadow_fbo) glGenFramebuffers(1, &shadow_fbo);
    if (!shadow_texture) glGenTextures(1, &shadow_texture);
    glBindTexture(GL_TEXTURE_2D, shadow_texture);
    // Allocates depth storage without contents; shadow_pass clears and fills it each frame.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Linear filtering of a compared depth gives a 2x2 percentage-closer filter (soft edges) for the
    // price of four lookups; nearest is one lookup and a hard edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filtered ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtered ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // This is what makes sampler2DShadow return a comparison and not a depth: 1 where the point is
    // no further from the sun than the stored caster, 0 where it is behind it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture, 0);
    // There is no colour attachment, so drawing and reading colour are both turned off; a desktop
    // GL 3.3 framebuffer can otherwise count as incomplete.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    shadow_size = size;
}

// --- the frame's passes -------------------------------------------------------------------------

void Renderer::Impl::render_frame() {
    FrameView f;
    f.q = quality::current();
    const SceneLook* look = SceneLook::active();
    // Copies the Environment part of the scene's look, so the rest of the frame need not know
    // which of the two it came from.
    f.env = look ? static_cast<const Renderer::Environment&>(*look) : environment;
    if (software) f.q.msaa_samples = 0;  // a software rasteriser shades every sample: four times the work
    choose_target(f);
    // Without an engine, or without cameras, the frame is still cleared and resolved, and the
    // window shows black.
    Engine* engine = Engine::current_or_null();
    // Comes before clear_target, which takes its background from the first camera.
    if (engine) gather_cameras(*engine, f);
    clear_target(f);
    if (engine && !f.cameras.empty()) {
        gather_draws(*engine);
        gather_lights(*engine, f);
        // Before the camera passes, since it also fills in the shadow matrix and sphere they use.
        if (f.shadows) shadow_pass(f);
        for (Camera* cam : f.cameras) camera_pass(*engine, f, *cam);
    }
    resolve(f);
    // After the last draw of the frame, because the entries in draws point at the meshes this may
    // remove.
    if (frame % 120 == 0) forget_unused_meshes();
}

void Renderer::Impl::choose_target(FrameView& f) {
    const Vec2 size = window->drawable_size();
    // At least one pixel each way, so that a window reporting no area still gives a valid target
    // and no division by zero.
    f.window_w = std::max(1, static_cast<int>(size.x));
    f.window_h = std::max(1, static_cast<int>(size.y));
    float scale = f.q.msaa_samples > 1 ? 1.0f : std::clamp(f.q.render_scale, 0.25f, 1.0f);
    // The factor works on the preset's scale but does not take it below half, unless the preset is
    // lower already. Preset 0.8 with factor 0.5 gives max(0.5, 0.4) = 0.5; preset 0.4 stays at
    // 0.4.
    if (dynamic.on) scale = std::max(std::min(scale, kDynamicFloor), scale * dynamic.factor);
    counting.render_scale = scale;
    f.width = std::max(1, static_cast<int>(std::lround(f.window_w * scale)));
    f.height = std::max(1, static_cast<int>(std::lround(f.window_h * scale)));
    // Without multisampling or scaling the window's own buffer will do, and the copy is saved.
    f.direct = f.q.msaa_samples <= 1 && f.width == f.window_w && f.height == f.window_h;
    if (!f.direct) ensure_target(f.width, f.height, f.q.msaa_samples);
    f.target = f.direct ? 0 : fbo;
}

void Renderer::Impl::gather_cameras(Engine& engine, FrameView& f) {
    // In depth order; the first one's view decides the shadow map.
    f.cameras = engine.enabled_set<Camera>().items();
    // A lower depth is drawn first and so ends up underneath. The stable sort keeps cameras of
    // equal depth in the set's order from frame to frame.
    std::stable_sort(f.cameras.begin(), f.cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
}

void Renderer::Impl::clear_target(const FrameView& f) {
    glBindFramebuffer(GL_FRAMEBUFFER, f.target);
    glViewport(0, 0, f.width, f.height);
    // glClear obeys the scissor box and the write masks, so whatever was left in them is reset
    // before the clear.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    // The environment's sky colour counts only when its alpha is above 0; otherwise the first
    // camera's background is used.
    Color bg = f.cameras.empty() ? Color{0, 0, 0, 1} : f.env.sky.a > 0 ? f.env.sky : f.cameras.front()->backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::Impl::gather_draws(Engine& engine) {
    draws.clear();
    for (MeshRenderer* mr : engine.enabled_set<MeshRenderer>().items()) {
        if (mr->batched) continue;
        auto data = mr->mesh_data();
        if (!data) {
            // insert() reports true just the first time a name is added, which limits the log to
            // one line per name.
            if (unknown_meshes.insert(mr->mesh).second)
                log::error("MeshRenderer on '" + mr->name() + "': there is no mesh named '" + mr->mesh + "'");
            continue;
        }
        if (data->indices.empty()) continue;
        Draw d{mr, gpu_mesh(data), mr->mesh_to_world(), {}, 0, white_texture};
        Vec3 lc = (data->bounds_min + data->bounds_max) * 0.5f;
        Vec3 half = (data->bounds_max - data->bounds_min) * 0.5f;
        d.centre = Vec3(d.model * Vec4(lc, 1));
        // The lengths of the matrix's columns are the scale along each axis. A half size of (1, 1,
        // 1) at scale 2 gives a radius of length(2, 2, 2) = 3.46, whatever the rotation.
        float sx = glm::length(Vec3(d.model[0])), sy = glm::length(Vec3(d.model[1])), sz = glm::length(Vec3(d.model[2]));
        d.radius = glm::length(half * Vec3(sx, sy, sz));
        const glm::mat3 m(d.model);
        // Adds up how far each turned half axis reaches along the world axes. A box with half
        // sizes 1 in x and z, turned 45 degrees about y, reaches 0.707 + 0.707 = 1.414 in both.
        d.extent = glm::abs(m[0]) * half.x + glm::abs(m[1]) * half.y + glm::abs(m[2]) * half.z;
        if (mr->texture) d.texture = gpu_texture(mr->texture.ptr);
        draws.push_back(d);
    }
    // Fewer state changes: meshes of the same kind and texture one after another.
    std::sort(draws.begin(), draws.end(), [](const Draw& a, const Draw& b) {
        return a.mesh != b.mesh ? a.mesh < b.mesh : a.texture < b.texture;
    });
}

void Renderer::Impl::gather_lights(Engine& engine, FrameView& f) {
    f.sun = nullptr;
    f.points.clear();
    for (Light* l : engine.enabled_set<Light>().items()) {
        if (l->type == LightType::Directional) {
            // The first directional light is the sun, unless it casts no shadows and a later one
            // does.
            if (!f.sun || (l->shadows && !f.sun->shadows)) f.sun = l;
        } else if (l->intensity > 0 && l->range > 0) {
            f.points.push_back(l);
        }
    }
    // Needs at least one camera, which render_frame has checked. The main camera replaces the
    // first one if it is among this frame's.
    f.view_camera = f.cameras.front();
    if (Camera* main = Camera::main(); main && std::find(f.cameras.begin(), f.cameras.end(), main) != f.cameras.end())
        f.view_camera = main;
    const Vec3 eye = f.view_camera->transform().position();
    // Keeps the eight whose reach comes closest to the eye, not the eight nearest centres: a light
    // 30 m away with range 25 scores 5 and goes before one at 10 m with range 2, which scores 8.
    if (f.points.size() > 8) {
        std::partial_sort(f.points.begin(), f.points.begin() + 8, f.points.end(), [&](Light* a, Light* b) {
            return glm::distance(a->transform().position(), eye) - a->range <
                   glm::distance(b->transform().position(), eye) - b->range;
        });
        f.points.resize(8);
    }
    // Without a sun a fixed direction keeps the shaders' maths valid; the sun's colour is then
    // zero, so it adds no light.
    const Vec3 sun_travel = f.sun ? glm::normalize(f.sun->transform().forward()) : glm::normalize(Vec3(0.3f, -1, 0.4f));
    f.sun_travel = sun_travel;
    f.sun_dir = -sun_travel;
    f.sun_color = f.sun ? linear(f.sun->color) * f.sun->intensity * 1.15f : Vec3(0);
    f.shadows = f.sun && f.sun->shadows && f.q.shadow_map_size > 0;
}

void Renderer::Impl::shadow_pass(FrameView& f) {
    const auto& q = f.q;
    ensure_shadow_map(q.shadow_map_size, q.shadow_filtered);
    // A sphere round the part of the main camera's view that shadows reach.
    Camera& cam = *f.view_camera;
    // The near plane and this distance bound the slice of the view that gets shadows. A shorter
    // reach spreads the same texels over less ground and makes sharper shadows.
    float reach = std::min(q.shadow_distance, cam.farClipPlane);
    float t = std::tan(glm::radians(cam.fieldOfView) * 0.5f);
    float a = cam.aspect();
    float n = cam.nearClipPlane;
    Vec3 corners_local[8];
    int k = 0;
    for (float z : {n, reach})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) corners_local[k++] = Vec3(sx * t * a * z, sy * t * z, z);
    Vec3 centre(0);
    Quat cr = cam.transform().rotation();
    Vec3 cp = cam.transform().position();
    for (auto& c : corners_local) centre += cp + cr * c;
    centre /= 8.0f;
    float radius = 0;
    for (auto& c : corners_local) radius = std::max(radius, glm::distance(centre, cp + cr * c));
    // Turning the camera changes the measured radius by tiny rounding errors, and with it the
    // texel size; rounding up hides them. 41.3 becomes 42, and a map of 2048 then has texels of 84
    // / 2048 = 0.041 m.
    radius = std::ceil(radius);
    f.shadow_centre = centre;
    f.shadow_radius = radius;
    const float caster_reach = 80.0f;  // m behind the area towards the sun that may still cast into it
    // lookAt breaks down when the up vector is parallel to the view, so a sun nearly overhead uses
    // z as up.
    Vec3 up = std::abs(f.sun_travel.y) > 0.99f ? Vec3(0, 0, 1) : kUp;
    // Looks from the origin, so this is a rotation alone and the texel grid stays fixed in the
    // world while the camera moves.
    Mat4 light_view = glm::lookAt(Vec3(0), f.sun_travel, up);
    // Whole texels only, so that shadow edges do not crawl as the camera moves.
    float texel = 2 * radius / static_cast<float>(q.shadow_map_size);
    Vec3 ls = Vec3(light_view * Vec4(centre, 1));
    // Moves the centre back to a multiple of the texel size, so a moving camera shifts the map by
    // whole texels.
    ls.x = std::floor(ls.x / texel) * texel;
    ls.y = std::floor(ls.y / texel) * texel;
    // The light looks along -z, so the centre's depth is -ls.z. The near plane is pulled a further
    // caster_reach towards the sun, which lets a tall object outside the sphere still throw its
    // shadow in.
    Mat4 light_proj = glm::ortho(ls.x - radius, ls.x + radius, ls.y - radius, ls.y + radius,
                                 -ls.z - radius - caster_reach, -ls.z + radius);
    Mat4 light_vp = light_proj * light_view;
    f.shadow_texel_world = texel;

    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glViewport(0, 0, q.shadow_map_size, q.shadow_map_size);
    // Relies on clear_target having turned the scissor off and depth writes on.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // Both sides of a mesh cast, so an open or thin one leaves no hole in its shadow.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths a little away from the sun, so that a lit surface does not shadow
    // itself in stripes. The lit shader adds its own shift along the normal.
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(depth.id);
    depth.set("u_view_proj", light_vp);
    auto planes = frustum_planes(light_vp);
    GLuint bound = 0;
    for (const Draw& d : draws) {
        // Meshes less than half opaque cast nothing, as the map can hold full shadows but no
        // partial ones.
        if (!d.renderer->castShadows || d.renderer->color.a < 0.5f) continue;
        // A plane is one-sided ground: what it would shade lies beneath it, out of sight, and
        // in a software rasteriser it would fill the whole map for nothing.
        if (d.renderer->mesh == "plane") continue;
        if (!sphere_visible(planes, d.centre, d.radius)) continue;
        // draws is sorted by mesh, so copies of one mesh follow each other and share a bind.
        if (d.mesh->vao != bound) glBindVertexArray(bound = d.mesh->vao);
        depth.set("u_model", d.model);
        draw_elements(d.mesh->index_count);
        ++counting.shadow_draw_calls;
    }
    // Left on, the offset would also shift the depths of the camera passes.
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Scales first and then shifts, taking clip space to texture space: -1 becomes 0 and 1 becomes
    // 1, for depth as well.
    const Mat4 bias = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));
    f.shadow_matrix = bias * light_vp;
    // Goes back to the frame's target; camera_pass sets its own viewport.
    glBindFramebuffer(GL_FRAMEBUFFER, f.target);
}

void Renderer::Impl::camera_pass(Engine& engine, const FrameView& f, Camera& cam) {
    CameraView v;
    v.x = static_cast<int>(std::lround(cam.rect.x * f.width));
    v.y = static_cast<int>(std::lround(cam.rect.y * f.height));
    v.w = static_cast<int>(std::lround(cam.rect.z * f.width));
    v.h = static_cast<int>(std::lround(cam.rect.w * f.height));
    // A camera with no area is skipped before its aspect ratio would divide by zero.
    if (v.w <= 0 || v.h <= 0) return;
    glViewport(v.x, v.y, v.w, v.h);
    // glClear ignores the viewport, so the scissor box is what confines the depth clear below to
    // this camera's rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(v.x, v.y, v.w, v.h);
    glDepthMask(GL_TRUE);
    // Depth alone is cleared, so a later camera draws over an earlier one's picture without being
    // hidden by its meshes.
    glClear(GL_DEPTH_BUFFER_BIT);

    v.draw_distance = std::min(cam.farClipPlane, f.q.draw_distance);
    // The camera's own projection with the far plane pulled in to the draw distance.
    Mat4 proj = glm::perspective(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)),
                                 static_cast<float>(v.w) / static_cast<float>(v.h), std::max(cam.nearClipPlane, 0.001f),
                                 std::max(v.draw_distance, cam.nearClipPlane + 0.01f));
    v.view_proj = proj * cam.view_matrix();
    v.position = cam.transform().position();
    // Thinner fog would let meshes pop in at the draw distance.
    v.fog_density = std::max(f.env.fog_density, 1.98f / std::max(v.draw_distance, 1.0f));
    v.zenith = rgb(f.env.sky.a > 0 ? f.env.sky : cam.backgroundColor);
    v.horizon = glm::mix(v.zenith, rgb(f.env.horizon), f.env.horizon_blend);
    // Squared because the fragment shaders mix fog in linear space and take the root at the end.
    // Full fog thus comes out as v.horizon, the colour the sky has at the horizon, and far meshes
    // melt into it.
    v.fog_linear = v.horizon * v.horizon;
    // Marks the values held by the lit variants as out of date, so use_lit sends them again for
    // this camera.
    ++camera_pass_serial;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Triangles run clockwise on screen when seen from outside (y up, z forward, x right).
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, f.shadows ? shadow_texture : 0);
    // Back to unit 0, where draw_lit binds mesh textures; otherwise they would replace the shadow
    // map on unit 1.
    glActiveTexture(GL_TEXTURE0);

    // Starts empty for each camera, as nothing is assumed about what was bound before.
    LitState lit;
    std::vector<const Draw*> transparent;
    opaque_pass(f, v, lit, transparent);
    if (cam.clearSky) sky_pass(f, v, lit);
    transparent_pass(f, v, lit, transparent);
    sprite_pass(engine, v, cam);
}

// Binds the lit variant a draw needs and gives it this camera's values the first time.
void Renderer::Impl::use_lit(const FrameView& f, const CameraView& v, LitState& state, int taps, bool textured, bool points) {
    // A variant has either all of the frame's point lights or none, which keeps the number of
    // variants small.
    const int point_count = points ? static_cast<int>(f.points.size()) : 0;
    Program& p = lit_variant(taps, textured, point_count);
    if (&p == state.program) return;
    state.program = &p;
    glUseProgram(p.id);
    // Uniforms stay with their program, so returning to a variant already set up for this camera
    // needs just the glUseProgram above.
    if (variant_pass[p.id] == camera_pass_serial) return;
    variant_pass[p.id] = camera_pass_serial;
    p.set("u_view_proj", v.view_proj);
    p.set("u_shadow_matrix", f.shadow_matrix);
    // One and a half shadow texels along the normal, so coarser maps get a larger shift.
    p.set("u_normal_bias", f.shadow_texel_world * 1.5f);
    p.set("u_sun_dir", f.sun_dir);
    p.set("u_sun_color", f.sun_color);
    p.set("u_shadow_texel", f.shadows ? 1.0f / static_cast<float>(f.q.shadow_map_size) : 0.0f);
    p.set("u_ambient_sky", linear(f.env.ambient_sky));
    p.set("u_ambient_ground", linear(f.env.ambient_ground));
    p.set("u_camera_position", v.position);
    p.set("u_fog_color", v.fog_linear);
    p.set("u_fog_density", v.fog_density);
    p.set("u_texture", 0);
    p.set("u_shadow_map", 1);
    for (int i = 0; i < point_count; ++i) {
        char position[32], colour[32];
        std::snprintf(position, sizeof position, "u_point_position[%d]", i);
        std::snprintf(colour, sizeof colour, "u_point_color[%d]", i);
        // The fourth component carries the range, which the shader divides by for its falloff.
        p.set(position, Vec4(f.points[i]->transform().position(), f.points[i]->range));
        p.set(colour, linear(f.points[i]->color) * f.points[i]->intensity);
    }
}

void Renderer::Impl::draw_lit(const FrameView& f, const CameraView& v, LitState& state, const Draw& d) {
    // A mesh wholly outside the shadowed sphere would look its shadow up only to fade it out again:
    // the variant without the lookup gives the same picture for less work a pixel.
    int taps = 0;
    // True when the mesh's sphere and the shadowed sphere overlap.
    if (f.shadows && glm::distance(d.centre, f.shadow_centre) < d.radius + f.shadow_radius)
        taps = f.q.shadow_taps >= 4 ? 4 : 1;
    // Point lights reach a few metres: a mesh out of reach of all of them takes the variant without.
    bool lit_by_points = false;
    for (Light* l : f.points)
        if (glm::distance(l->transform().position(), d.centre) < l->range + d.radius) lit_by_points = true;
    use_lit(f, v, state, taps, d.texture != white_texture, lit_by_points);
    if (d.mesh->vao != state.vao) glBindVertexArray(state.vao = d.mesh->vao);
    if (d.texture != state.texture) glBindTexture(GL_TEXTURE_2D, state.texture = d.texture);
    state.program->set("u_model", d.model);
    // The inverse transpose keeps normals at right angles to their surface under uneven scale:
    // stretching x by 2 has to halve the x part of a normal, not double it.
    state.program->set("u_normal_matrix", glm::inverse(glm::transpose(glm::mat3(d.model))));
    const Color& c = d.renderer->color;
    state.program->set("u_color", Vec4(c.r, c.g, c.b, c.a));
    draw_elements(d.mesh->index_count);
    ++counting.meshes_drawn;
}

// Culls this camera's draws, hands the see-through ones to the caller and draws the rest. Those
// are set aside and not drawn here because they must blend over the finished sky.
void Renderer::Impl::opaque_pass(const FrameView& f, const CameraView& v, LitState& lit,
                                 std::vector<const Draw*>& transparent) {
    auto planes = frustum_planes(v.view_proj);
    opaque.clear();
    for (const Draw& d : draws) {
        float distance = glm::distance(d.centre, v.position);
        if (distance - d.radius > v.draw_distance || !sphere_visible(planes, d.centre, d.radius)) {
            ++counting.meshes_culled;
            continue;
        }
        // The renderer's colour alone decides; alpha in the texture or the vertices does not make
        // a mesh transparent.
        if (d.renderer->color.a < 0.999f) {
            transparent.push_back(&d);
            continue;
        }
        // Near to far by the nearest point of each box, so that the depth test spares shading hidden
        // pixels: the deck under the wheels goes before the pillars below it and the ground below
        // those, which a centre's distance would often put first.
        const Vec3 outside = glm::max(glm::abs(v.position - d.centre) - d.extent, Vec3(0));
        // The length is the distance from the camera to the box, 0 when inside it. Two metres
        // above the centre of a wide deck with a half height of 0.5 it is 1.5, however far the
        // deck stretches.
        opaque.emplace_back(glm::length(outside), &d);
    }
    std::sort(opaque.begin(), opaque.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [key, d] : opaque) draw_lit(f, v, lit, *d);
    glDepthMask(GL_TRUE);
}

// The sky goes after the opaque world at the far plane, so only the pixels nothing covers shade it.
void Renderer::Impl::sky_pass(const FrameView& f, const CameraView& v, LitState& lit) {
    glEnable(GL_DEPTH_TEST);
    // The sky lies at depth 1, the same value the buffer was cleared to, so GL_LESS would reject
    // it everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky.id);
    sky.set("u_inverse_view_proj", glm::inverse(v.view_proj));
    sky.set("u_camera_position", v.position);
    sky.set("u_zenith", v.zenith);
    sky.set("u_horizon", v.horizon);
    sky.set("u_ground", v.horizon * 0.8f);
    sky.set("u_sun_dir", f.sun_dir);
    // Not squared, since the sky shader writes display colours. The cap keeps a strong sun from
    // washing out the haze around it.
    sky.set("u_sun_color", f.sun ? rgb(f.sun->color) * std::min(f.sun->intensity, 1.5f) : Vec3(0));
    glBindVertexArray(empty_vao);
    // One triangle larger than the screen: vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1,
    // 3). It covers the view without the diagonal seam of two.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++counting.draw_calls;
    ++counting.triangles;
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    // The program and vertex array have changed behind LitState's back; without this reset the
    // next lit draw could go out with the sky's. The texture binding was not touched.
    lit.program = nullptr;
    lit.vao = 0;
}

void Renderer::Impl::transparent_pass(const FrameView& f, const CameraView& v, LitState& lit,
                                      std::vector<const Draw*>& transparent) {
    if (transparent.empty()) return;
    // Farthest first, because blending depends on order: what lies behind must be there already
    // when a nearer surface goes over it.
    std::sort(transparent.begin(), transparent.end(), [&](const Draw* a, const Draw* b) {
        return glm::distance(a->centre, v.position) > glm::distance(b->centre, v.position);
    });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Still tested against the opaque world, but not written, so one transparent mesh does not cut
    // another out.
    glDepthMask(GL_FALSE);
    for (const Draw* d : transparent) draw_lit(f, v, lit, *d);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Trails and particles: blended over the opaque world.
void Renderer::Impl::sprite_pass(Engine& engine, const CameraView& v, const Camera& cam) {
    sprite_vertices.clear();
    // Adds two triangles for a quad given in order round its edge.
    auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec4 ca, Vec4 cb) {
        // a-b at one end (colour ca), d-c at the other (cb); uv spans the quad.
        SpriteVertex q[6] = {{a, {0, 0}, ca}, {b, {1, 0}, ca}, {c, {1, 1}, cb}, {a, {0, 0}, ca}, {c, {1, 1}, cb}, {d, {0, 1}, cb}};
        sprite_vertices.insert(sprite_vertices.end(), q, q + 6);
    };
    for (TrailRenderer* tr : engine.enabled_set<TrailRenderer>().items()) {
        const auto& stored = tr->points();
        if (stored.empty()) continue;
        trail_points.assign(stored.begin(), stored.end());
        // Ends the trail at the object's present position with age 0, so there is no gap back to
        // the last stored point. The copy leaves the stored points alone.
        if (tr->emitting) trail_points.push_back({tr->transform().position(), kUp, 0, false});
        const Color& c = tr->color;
        for (size_t i = 1; i < trail_points.size(); ++i) {
            const auto &p0 = trail_points[i - 1], &p1 = trail_points[i];
            // Leaves a gap where the trail was interrupted.
            if (p1.break_before) continue;
            Vec3 along = p1.position - p0.position;
            if (glm::length(along) < 1e-4f) continue;
            // The strip's width runs at right angles to both the surface normal and the direction
            // of travel. When those two are parallel there is no such direction, and the check
            // below skips the segment before normalize divides by zero.
            Vec3 side = glm::cross(p0.normal, along);
            if (glm::length(side) < 1e-6f) continue;
            side = glm::normalize(side) * (tr->width * 0.5f);
            // Raises the strip slightly off the surface it lies on; together with the polygon
            // offset further down this prevents flicker between the two.
            Vec3 lift0 = p0.normal * 0.015f, lift1 = p1.normal * 0.015f;
            float life = std::max(tr->time, 1e-3f);
            // Each end fades by its own age: 1 s into a trail time of 4 s leaves 0.75 of the
            // alpha. The minimum on life avoids dividing by zero.
            Vec4 c0(c.r, c.g, c.b, c.a * std::clamp(1 - p0.age / life, 0.0f, 1.0f));
            Vec4 c1(c.r, c.g, c.b, c.a * std::clamp(1 - p1.age / life, 0.0f, 1.0f));
            quad(p0.position - side + lift0, p0.position + side + lift0, p1.position + side + lift1, p1.position - side + lift1,
                 c0, c1);
        }
    }
    // Trails come first in the shared buffer; this count is where the particles start, since the
    // two need different settings.
    const size_t trail_vertices = sprite_vertices.size();
    Quat cam_rot = cam.transform().rotation();
    // Quads built on the camera's own axes face it from wherever it looks.
    Vec3 right = cam_rot * kRight, up = cam_rot * kUp;
    for (ParticleSystem* ps : engine.enabled_set<ParticleSystem>().items()) {
        for (const auto& p : ps->particles()) {
            float life = p.age / std::max(p.lifetime, 1e-3f);
            // Half the side of the quad. A particle grows from 0.6 to 1.4 times its size over its
            // life, while the next line fades it to nothing.
            float s = p.size * (0.6f + 0.8f * life) * 0.5f;
            Vec4 col(p.color.r, p.color.g, p.color.b, p.color.a * (1 - life));
            Vec3 r = right * s, u = up * s;
            quad(p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u, col, col);
        }
    }
    if (sprite_vertices.empty()) return;
    glUseProgram(sprite.id);
    sprite.set("u_view_proj", v.view_proj);
    sprite.set("u_camera_position", v.position);
    sprite.set("u_fog_color", v.fog_linear);
    sprite.set("u_fog_density", v.fog_density);
    glBindVertexArray(sprite_vao);
    glBindBuffer(GL_ARRAY_BUFFER, sprite_vbo);
    // Trails and particles go up in one buffer, with storage replaced each time, so GL need not
    // wait for the previous contents to be drawn.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sprite_vertices.size() * sizeof(SpriteVertex)),
                 sprite_vertices.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Trail strips can be seen with either winding, depending on which way they run.
    glDisable(GL_CULL_FACE);
    if (trail_vertices > 0) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Negative values pull the strip towards the camera, so it passes the depth test against
        // the surface beneath it.
        glPolygonOffset(-1.0f, -2.0f);
        sprite.set("u_round", 0);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(trail_vertices));
        ++counting.draw_calls;
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (sprite_vertices.size() > trail_vertices) {
        sprite.set("u_round", 1);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(trail_vertices), static_cast<GLsizei>(sprite_vertices.size() - trail_vertices));
        ++counting.draw_calls;
    }
    counting.triangles += static_cast<long long>(sprite_vertices.size() / 3);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Into the window's back buffer, where the GUI draws next at the window's full size.
void Renderer::Impl::resolve(const FrameView& f) {
    // The scissor box also limits a blit; the last camera's rectangle would otherwise cut the copy
    // off.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    if (!f.direct) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Equal sizes are copied pixel for pixel; a scaled picture is stretched to the window with
        // smoothing.
        glBlitFramebuffer(0, 0, f.width, f.height, 0, 0, f.window_w, f.window_h, GL_COLOR_BUFFER_BIT,
                          f.width == f.window_w && f.height == f.window_h ? GL_NEAREST : GL_LINEAR);
    }
    // Binds the window's buffer for reading and drawing alike, and the lines after it restore the
    // full viewport and drop the depth and culling states of the 3D passes.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, f.window_w, f.window_h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
}

// GPU copies of meshes nobody holds any more.
void Renderer::Impl::forget_unused_meshes() {
    // The GL objects are freed before the entry is erased, as GpuMesh does not do it itself.
    // erase() returns the next entry, so the loop steps on by hand in the other branch alone.
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.source.expired()) {
            it->second.free();
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
