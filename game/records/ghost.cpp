/*
 * Stores a bike's ride as poses ordered by fixed step, turns it into JSON text and back, and plays
 * it on a ghost object. A track comes in through load and parse, goes to the rider through
 * set_track, and show_step then looks up a pose for each frame and applies it to the object and
 * its two children. Writer and parser share the number layout and the version, so they must change
 * together. Lookup depends on steps that never go down, which parse enforces.
 */
#include "game/records/ghost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/data_file.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace game::records {

namespace {

constexpr int kVersion = 1;
constexpr size_t kNumbers = 16;  // step, position, then the three rotations as w, x, y, z
// An hour's ride at 60 frames a second, with room to spare.
constexpr engine::JsonLimits kGhostLimits{
    .max_bytes = size_t{64} << 20, .max_depth = 4, .max_text = 256, .max_entries = 400'000};

// Appends one number. JSON has no form for infinity or NaN, so a value that is not finite is
// written as 0 and the text stays parseable.
void put(std::string& out, float v) {
    char text[32];
    // Nine significant digits read back as the same float.
    std::snprintf(text, sizeof text, "%.9g", std::isfinite(v) ? v : 0.0f);
    out += text;
}

// Appends four numbers, each with a comma before it, so something must already stand in the array.
// The order w, x, y, z is the one parse hands to the Quat constructor.
void put(std::string& out, const engine::Quat& q) {
    for (float v : {q.w, q.x, q.y, q.z}) {
        out += ',';
        put(out, v);
    }
}

}  // namespace

// Binary search over the steps, so the poses must be sorted. An empty track gives a default pose
// at the origin.
GhostPose GhostTrack::pose_at(long long step, int occurrence) const {
    if (poses.empty()) return {};
    auto it = std::lower_bound(poses.begin(), poses.end(), step,
                               [](const GhostPose& p, long long s) { return p.step < s; });
    if (it != poses.end() && it->step == step) {
        auto last = std::upper_bound(it, poses.end(), step, [](long long s, const GhostPose& p) { return s < p.step; });
        // Several frames can share a step when frames come faster than fixed steps. The occurrence
        // is clamped to those there are: with three poses at step 40, occurrence 1 gives the
        // second and occurrence 5 the third.
        const auto at = std::min<long long>(std::max(occurrence, 0), (last - it) - 1);
        return *(it + at);
    }
    // No pose has exactly this step from here on, so `it` is the first later pose, or the end when
    // the track is over.
    if (it == poses.begin()) return poses.front();
    if (it == poses.end()) return poses.back();
    const GhostPose& a = *(it - 1);
    const GhostPose& b = *it;
    // Here a.step < step < b.step, so the divisor is never 0. Between poses at steps 10 and 14,
    // step 11 gives f = 0.25.
    const float f = static_cast<float>(step - a.step) / static_cast<float>(b.step - a.step);
    GhostPose p;
    p.step = step;
    p.position = glm::mix(a.position, b.position, f);
    p.rotation = glm::slerp(a.rotation, b.rotation, f);
    p.body = glm::slerp(a.body, b.body, f);
    p.steer = glm::slerp(a.steer, b.steer, f);
    return p;
}

// Builds the text by hand around a small JSON header, one pose to a line, so that put decides how
// each float is written.
std::string GhostTrack::to_text() const {
    nlohmann::json head = {{"version", kVersion}, {"level", level}, {"vehicle", vehicle}, {"time", hundredths / 100.0}};
    std::string out = head.dump();
    // Drops the closing brace of the dumped header; the last append below puts it back after the
    // array.
    out.pop_back();  // the poses follow inside the same object
    out += ",\"poses\":[\n";
    for (size_t i = 0; i < poses.size(); ++i) {
        const GhostPose& p = poses[i];
        out += '[' + std::to_string(p.step);
        for (int k = 0; k < 3; ++k) {
            out += ',';
            put(out, p.position[k]);
        }
        put(out, p.rotation);
        put(out, p.body);
        put(out, p.steer);
        // The last pose gets no comma, as JSON allows none before the closing bracket.
        out += i + 1 < poses.size() ? "],\n" : "]\n";
    }
    out += "]}\n";
    return out;
}

// Checks the whole text before giving back a track: the first mismatch writes its reason to
// `error`, which must not be null, and no partial track is returned.
std::optional<GhostTrack> GhostTrack::parse(const std::string& text, std::string* error) {
    auto bad = [&](const std::string& why) {
        *error = why;
        return std::nullopt;
    };
    auto doc = engine::parse_json_bounded(text, kGhostLimits, error);
    if (!doc) return std::nullopt;
    if (!doc->is_object() || doc->value("version", 0) != kVersion) return bad("not version 1 of a ghost");
    GhostTrack t;
    // A missing key comes back as null, which fails each of the type tests below, so absent and
    // mistyped entries share one message.
    const auto& level = doc->value("level", nlohmann::json());
    const auto& vehicle = doc->value("vehicle", nlohmann::json());
    const auto& time = doc->value("time", nlohmann::json());
    const auto& poses = doc->value("poses", nlohmann::json());
    if (!level.is_string() || !vehicle.is_number_integer() || !time.is_number() || !poses.is_array())
        return bad("expected \"level\", \"vehicle\", \"time\" and \"poses\"");
    t.level = level.get<std::string>();
    t.vehicle = vehicle.get<int>();
    // Rounded, not truncated: 31.24 * 100 may fall just under 3124 in floating point and would
    // otherwise lose a hundredth.
    t.hundredths = static_cast<int>(std::lround(time.get<double>() * 100));
    t.poses.reserve(poses.size());
    long long previous = -1;
    for (size_t i = 0; i < poses.size(); ++i) {
        const auto& e = poses[i];
        const std::string where = "pose " + std::to_string(i) + ": ";
        if (!e.is_array() || e.size() != kNumbers) return bad(where + "expected " + std::to_string(kNumbers) + " numbers");
        // Equal steps pass, since several frames may belong to one fixed step; a lower one would
        // break the binary search in pose_at.
        if (!e[0].is_number_integer() || e[0].get<long long>() < previous) return bad(where + "steps never go down");
        float v[kNumbers];
        for (size_t k = 1; k < kNumbers; ++k) {
            // An entry that is not a number becomes NaN. The comparison is negated so that NaN,
            // for which every comparison is false, is refused along with values that are too
            // large.
            const double d = e[k].is_number() ? e[k].get<double>() : NAN;
            if (!(std::abs(d) < 1e9)) return bad(where + "expected numbers of a place and rotations");
            v[k] = static_cast<float>(d);
        }
        GhostPose p;
        p.step = previous = e[0].get<long long>();
        p.position = {v[1], v[2], v[3]};
        p.rotation = engine::Quat(v[4], v[5], v[6], v[7]);
        p.body = engine::Quat(v[8], v[9], v[10], v[11]);
        p.steer = engine::Quat(v[12], v[13], v[14], v[15]);
        t.poses.push_back(p);
    }
    return t;
}

// The read is held to the same byte limit as the parser, so an oversized file is refused before it
// is parsed.
std::optional<GhostTrack> GhostTrack::load(const std::filesystem::path& file, std::string* error) {
    std::string text;
    if (!engine::read_file_bounded(file, kGhostLimits.max_bytes, &text, error)) return std::nullopt;
    return parse(text, error);
}

GhostPose pose_of(const engine::Transform& bike, long long step) {
    GhostPose p;
    p.step = step;
    p.position = bike.position();
    p.rotation = bike.rotation();
    // A bike without one of these children keeps the identity rotation for it.
    if (const auto* body = bike.find("Body")) p.body = body->local_rotation();
    if (const auto* steer = bike.find("Steer")) p.steer = steer->local_rotation();
    return p;
}

void GhostRider::set_track(GhostTrack track) {
    track_ = std::move(track);
    last_step_ = -1;
    occurrence_ = 0;
    // Places the ghost at its start at once, before the first frame asks for a step.
    show_step(0);
    // Forgets that placing call. Otherwise a first real show_step(0) would count as the second
    // frame at step 0 and skip a pose.
    last_step_ = -1;
}

// Meant to be called once a frame: each repeat of the same step moves on to the next pose recorded
// at it. While the clock stands still the count keeps growing, and pose_at holds the last pose of
// that step.
void GhostRider::show_step(long long step) {
    if (step == last_step_) {
        ++occurrence_;
    } else {
        last_step_ = step;
        occurrence_ = 0;
    }
    shown_ = track_.pose_at(step, occurrence_);
    transform().set_position_and_rotation(shown_.position, shown_.rotation);
    if (auto* body = transform().find("Body")) body->set_local_rotation(shown_.body);
    if (auto* steer = transform().find("Steer")) steer->set_local_rotation(shown_.steer);
}

ENGINE_REGISTER_COMPONENT(GhostRider) {}

}  // namespace game::records
