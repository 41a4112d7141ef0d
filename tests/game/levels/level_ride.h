#pragma once
// One ride of a shipped level in this process, started as the motocourse program starts it
// (headless, 60 frames a second, the build's data folder), by the autopilot or by an input script,
// watched frame by frame: the checkpoints the bike passes in order, the respawn offers, the clock,
// completions and the cash paid. The ride stops as soon as its question is answered.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/startup.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/subsystem.h"
#include "engine/core/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/course/autopilot.h"
#include "game/course/course_line.h"
#include "game/level/checkpoint.h"
#include "game/level/game_manager.h"
#include "game/level/timer.h"
#include "game/progress/data_utility.h"
#include "game/records/level_run.h"
#include "game/records/medals.h"
#include "game/common/scene_contract.h"
#include "game/vehicle/bike_control.h"
#include "support/shipped_levels.h"
#include "support/test_engine.h"

namespace level_ride {

inline constexpr int kFps = 60;

using testing_support::shipped_levels;

struct Options {
    std::string scene;
    bool autopilot = false;
    std::string input_events;           // JSON events of an input script, "" for none
    float max_seconds = 300;            // of level time; the ride stops there whatever happened
    bool stop_at_first_offer = false;   // stop when the respawn offer first comes up
    bool stop_at_clock_failure = true;  // stop when the level's clock runs out
    float stall_seconds = 0;            // stop when the bike has moved less than a metre in this long (0: never)
    int vehicle = 0;
};

struct Result {
    bool loaded = false;
    int completions = 0;
    double finish_seconds = -1;        // level time at the first completion
    std::vector<std::string> spawns;   // the respawn points the bike was given, in order (checkpoints' paths)
    std::vector<double> spawn_seconds; // level time at which each of them was given
    std::vector<std::string> course_checkpoints;  // the level's respawn checkpoints in the course line's order
    std::vector<std::string> repositions;         // the reposition points the bike was given, in order
    std::vector<std::string> course_repositions;  // the level's reposition points in the course line's order
    int respawn_offers = 0;
    bool clock_failed = false;
    bool stalled = false;              // stood still outside "ContBounds", where nothing brings it back
    bool held_on_course = false;       // stood still on the course, held by a wall: the rider rides on
    bool timed = false;
    float clock_seconds = 0;           // the clock's start, on a timed level
    float clock_left = 0;              // seconds on the clock at the finish
    int cash_paid = 0;
    int run_hundredths = 0;            // the run clock at the finish
    game::records::Medal medal = game::records::Medal::None;
    bool has_medal_times = false;
    bool next_unlocked = false;        // the level after this one is open (true for the last, which has none)
    double seconds = 0;                // level time when the ride stopped
    std::string stopped_because;
    // Where the ride ended, for the message of a failing test.
    engine::Vec3 last_position{0, 0, 0};
    float progress = 0, line_length = 0;
    std::string doing;

    std::string describe() const {
        std::ostringstream s;
        s << "stopped after " << seconds << " s (" << stopped_because << ") at (" << last_position.x << ", "
          << last_position.y << ", " << last_position.z << ")";
        if (line_length > 0)
            s << ", " << progress << " of " << line_length << " m along the course line, the rider " << doing;
        s << "; respawn offers " << respawn_offers << ", spawn points:";
        for (auto& s2 : spawns) s << " " << s2;
        return s.str();
    }
};

// The path of the checkpoint that owns a marker ("CheckPoint2/Marker" -> "CheckPoint2"), or the
// object's own path for a point that is not a marker (StartCheckPoint).
inline std::string point_name(const engine::Transform* t) {
    if (!t) return "(none)";
    const engine::Transform* named = t->object().name() == "Marker" && t->parent() ? t->parent() : t;
    std::string path = named->object().name();
    for (const engine::Transform* p = named->parent(); p; p = p->parent()) path = p->object().name() + "/" + path;
    return path;
}

// The respawn checkpoints (or the reposition points) of the loaded level, ordered by how far along
// its course line they stand.
inline std::vector<std::string> checkpoints_along_the_line(engine::Engine& e, bool reposition = false) {
    auto* line = e.find_object_of_type<game::CourseLine>();
    if (!line) return {};
    const auto samples = line->samples();
    std::vector<std::pair<float, std::string>> found;
    for (auto* cp : e.find_objects_of_type<game::checkpoint>()) {
        if (cp->isReposition != reposition) continue;
        const engine::Vec3 at = cp->transform().position();
        float along = 0, best_along = 0, best = 1e30f;
        for (size_t i = 0; i < samples.size(); ++i) {
            if (i > 0) {
                engine::Vec3 d = samples[i].position - samples[i - 1].position;
                along += std::sqrt(d.x * d.x + d.z * d.z);
            }
            const float dist = glm::length(samples[i].position - at);
            if (dist < best) {
                best = dist;
                best_along = along;
            }
        }
        found.emplace_back(best_along, point_name(&cp->transform()));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [along, name] : found) names.push_back(name);
    return names;
}

// The tag of what lies under the bike (within a few metres), "" for nothing.
inline std::string ground_under(engine::SceneObject& bike) {
    auto* world = engine::PhysicsWorld::current();
    if (!world) return "";
    auto hit = world->raycast(bike.transform().position() + engine::Vec3(0, 0.5f, 0), {0, -1, 0}, 4,
                              bike.get_component<engine::RigidBody>(), true);
    if (!hit || !hit->collider) return "";
    return hit->collider->object().tag().empty() ? hit->collider->object().path() : hit->collider->object().tag();
}

inline Result ride(const Options& o) {
    Result r;
    engine::Engine e;
    app::Options options;
    options.scene = o.scene;
    options.headless = true;
    options.fps = kFps;
    options.host = "none";
    options.autopilot = o.autopilot;
    options.vehicle = o.vehicle;
    options.data = std::string(MOTO_BINARY_DIR) + "/content";
    if (!o.input_events.empty()) {
        options.input = testing_support::temp_path(o.scene + "_ride_input.json");
        std::ofstream(options.input) << R"({"events": [)" << o.input_events << "]}";
    }
    app::Running running;
    testing_support::use_private_user_folders();
    if (app::start_game(e, options, running)) {
        r.stopped_because = "the game did not start";
        return r;
    }
    r.loaded = e.active_scene_name() == o.scene;
    r.course_checkpoints = checkpoints_along_the_line(e);
    r.course_repositions = checkpoints_along_the_line(e, true);
    r.has_medal_times = e.find_object_of_type<game::records::MedalTimes>() != nullptr;

    const int32_t cash_before = game::data_utility::instance ? game::data_utility::instance->total_cash : 0;
    const float dt = 1.0f / kFps;
    game::GameStatus last_status = game::GameStatus::Game_Play;
    const engine::Transform* last_spawn = nullptr;
    const engine::Transform* last_reposition = nullptr;
    bool clock_seen = false;
    int finish_frame = -1;
    engine::Vec3 still_at{0, 0, 0};
    double still_since = 0;
    // MOTO_RIDE_LOG=N prints the ride every N frames (1: twice a second), for whoever is building
    // or mending a course; MOTO_RIDE_FROM=S starts the log S seconds into the ride.
    const char* log_every = std::getenv("MOTO_RIDE_LOG");
    const int every = log_every ? std::max(1, std::atoi(log_every) == 1 ? kFps / 2 : std::atoi(log_every)) : 0;
    const char* log_from = std::getenv("MOTO_RIDE_FROM");
    const double from = log_from ? std::atof(log_from) : 0;
    for (int frame = 0; frame < static_cast<int>(o.max_seconds * kFps); ++frame) {
        e.frame(dt);
        r.seconds = e.time_since_level_load();
        game::Game_Manager* gm = game::Game_Manager::instance.get();
        if (!gm) continue;
        // The clock as the scene sets it, before it first counts.
        if (auto* clock = game::Timer::timer_instance.get(); clock && !clock_seen) {
            clock_seen = r.timed = true;
            r.clock_seconds = clock->minutes * 60 + clock->seconds;
        }
        if (engine::SceneObject* car = gm->current_car.get()) {
            if (auto* bike = car->get_component<game::BikeControl>()) {
                const engine::Transform* spawn = bike->spawn_point.get();
                if (spawn != last_spawn) {
                    last_spawn = spawn;
                    r.spawns.push_back(point_name(spawn));
                    r.spawn_seconds.push_back(r.seconds);
                }
                if (const engine::Transform* point = bike->reposition_point.get(); point != last_reposition) {
                    last_reposition = point;
                    r.repositions.push_back(point_name(point));
                }
            }
            r.last_position = car->transform().position();
            if (glm::length(r.last_position - still_at) > 1) {
                still_at = r.last_position;
                still_since = r.seconds;
            }
        }
        if (auto* pilot = e.subsystem<game::Autopilot>()) {
            r.progress = pilot->progress();
            r.line_length = pilot->line_length();
            r.doing = pilot->command().doing;
        }
        const game::GameStatus status = gm->current_Status;
        if (every && frame % every == 0 && r.seconds >= from) {
            float speed = 0;
            if (auto* car = gm->current_car.get())
                if (auto* bike = car->get_component<game::BikeControl>()) speed = bike->speed;
            std::printf("%6.1f s  (%7.1f %6.1f %7.1f)  %5.0f km/h  %6.0f m  %-12s status %d\n", r.seconds,
                        r.last_position.x, r.last_position.y, r.last_position.z, speed, r.progress, r.doing.c_str(),
                        static_cast<int>(status));
        }
        if (status != last_status) {
            if (status == game::GameStatus::Game_Revive) ++r.respawn_offers;
            if (status == game::GameStatus::Halt && gm->completeDialogue && gm->completeDialogue->active_self()) {
                if (++r.completions == 1) {
                    r.finish_seconds = r.seconds;
                    finish_frame = frame;
                    if (auto* run = game::records::LevelRun::instance.get()) {
                        r.run_hundredths = run->result().hundredths;
                        r.medal = run->result().medal;
                    }
                    if (auto* clock = game::Timer::timer_instance.get()) r.clock_left = clock->minutes * 60 + clock->seconds;
                }
            }
            last_status = status;
        }
        // The clock at zero fails the level: Game_Failed, and the failure screen a frame later.
        if (auto* clock = game::Timer::timer_instance.get(); clock && r.completions == 0 && clock->minutes <= 0 &&
                                                             clock->seconds <= 0 &&
                                                             (status == game::GameStatus::Game_Failed ||
                                                              status == game::GameStatus::Halt))
            r.clock_failed = true;
        // The finish slows time down and then stops it; a second completion would come within this.
        if (finish_frame >= 0 && frame > finish_frame + 2 * kFps) {
            r.stopped_because = "finished";
            break;
        }
        if (o.stop_at_first_offer && r.respawn_offers > 0) {
            r.stopped_because = "the respawn offer came up";
            break;
        }
        if (o.stop_at_clock_failure && r.clock_failed) {
            r.stopped_because = "the clock ran out";
            break;
        }
        if (o.stall_seconds > 0 && r.completions == 0 && r.seconds - still_since > o.stall_seconds) {
            engine::SceneObject* car = gm->current_car.get();
            if (car && ground_under(*car) == "street") {
                r.held_on_course = true;
                r.stopped_because = "the bike stood still on the course, against a wall";
            } else {
                r.stalled = true;
                r.stopped_because = "the bike stood still";
            }
            break;
        }
    }
    if (r.stopped_because.empty()) r.stopped_because = "out of time for the ride";
    if (auto* store = game::data_utility::instance.get()) {
        r.cash_paid = store->total_cash - cash_before;
        const int n = std::atoi(o.scene.c_str() + 5);
        int32_t* next = n >= 1 && n < 12 ? store->level_flag(n + 1) : nullptr;
        r.next_unlocked = next ? *next == 1 : n == 12;
    }
    app::finish_trace(running);
    return r;
}

// --- deliberate falls ----------------------------------------------------------------------------

// What became of the bike put down at one point of the course line, turned towards an edge and
// ridden off it on the throttle.
struct Fall {
    float along = 0;              // m along the course line
    engine::Vec3 from{0, 0, 0};   // where the bike was put down
    double offer_after = -1;      // s until the respawn offer opened; -1 if it never did
    bool on_course = false;       // it stood still on the course instead (stopped by a wall): ride on
    std::string left_on;          // what it stood still on where nothing brings it back, if it did
    engine::Vec3 last{0, 0, 0};
};

// Holds the throttle, and nothing else, at the start of every frame, after the devices.
class ThrottleHeld final : public engine::Subsystem {
public:
    explicit ThrottleHeld(engine::Engine& e) : e_(e) {}
    void begin_frame() override { e_.input().set_key(engine::Key::Up, on); }
    bool on = false;

private:
    engine::Engine& e_;
};


// Puts the level's bike down at each of `shares` of its course line (by the reposition a player's
// button makes), turned `angle` degrees off the line, right and left in turn, and holds the throttle:
// within `limit` seconds of leaving the course the respawn offer must open (the respawn is then
// taken), or the bike stand on the course, or still ride it `along_limit` seconds on.
inline std::vector<Fall> falls_off_the_edges(const std::string& scene, const std::vector<float>& shares,
                                             float angle = 60, float limit = 10, float along_limit = 20) {
    std::vector<Fall> falls;
    engine::Engine e;
    app::Options options;
    options.scene = scene;
    options.headless = true;
    options.fps = kFps;
    options.host = "none";
    options.data = std::string(MOTO_BINARY_DIR) + "/content";
    app::Running running;
    testing_support::use_private_user_folders();
    if (app::start_game(e, options, running)) return falls;
    auto& held = static_cast<ThrottleHeld&>(e.add_subsystem(std::make_unique<ThrottleHeld>(e)));
    const float dt = 1.0f / kFps;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) e.frame(dt);
    };
    frames(kFps);  // the bike is out on the course
    game::Game_Manager* gm = game::Game_Manager::instance.get();
    auto* line = e.find_object_of_type<game::CourseLine>();
    if (!gm || !line || !gm->current_car.get()) return falls;
    engine::SceneObject& car = *gm->current_car;
    auto& bike = *car.get_component<game::BikeControl>();
    const auto samples = line->samples();
    std::vector<float> along(samples.size(), 0);
    for (size_t i = 1; i < samples.size(); ++i) {
        engine::Vec3 d = samples[i].position - samples[i - 1].position;
        along[i] = along[i - 1] + std::sqrt(d.x * d.x + d.z * d.z);
    }
    auto& marker = e.create_object("FallFrom");
    int side = 1;
    for (float share : shares) {
        Fall f;
        size_t i = 0;
        while (i + 2 < samples.size() && along[i] < share * along.back()) ++i;
        engine::Vec3 dir = samples[i + 1].position - samples[i].position;
        dir.y = 0;
        const float heading = std::atan2(dir.x, dir.z) * 57.29578f + side * angle;
        side = -side;
        f.along = along[i];
        f.from = samples[i].position + engine::Vec3(0, 0.7f, 0);
        marker.transform().set_position_and_rotation(f.from, engine::euler(0, heading, 0));
        bike.reposition_point.reset(&marker.transform());
        gm->Reposition_Vehicle();
        held.on = true;
        engine::Vec3 still_at = f.from;
        double still_since = 0, t = 0, off_since = -1;
        for (;; t += dt) {
            if (off_since < 0 && t >= along_limit) break;
            frames(1);
            f.last = car.transform().position();
            if (gm->current_Status == game::GameStatus::Game_Revive) {
                f.offer_after = t;
                break;
            }
            // A bike steered into a banked wall may ride on along the course before it leaves it:
            // the time counts from where it went off.
            const bool over_course = ground_under(car) == "street";
            if (over_course) off_since = -1;
            else if (off_since < 0) off_since = t;
            if (off_since >= 0 && t - off_since > limit) break;
            if (glm::length(f.last - still_at) > 0.3f) {
                still_at = f.last;
                still_since = t;
            } else if (t - still_since > 2.5) {
                const std::string under = ground_under(car);
                // Ridden into a wall or a rail, not left where it was put.
                if (under == "street" && glm::length(f.last - f.from) > 1) {
                    f.on_course = true;
                    break;
                }
                // Standing in a ContBounds: its own time brings the offer.
                if (under != game::contract::kContBoundsTag) {
                    f.left_on = under.empty() ? "nothing below it" : under;
                    break;
                }
            }
        }
        held.on = false;
        // Still riding the course after all that time: the rider rides on.
        if (f.offer_after < 0 && f.left_on.empty() && off_since < 0 && glm::length(f.last - f.from) > 1) f.on_course = true;
        if (f.offer_after < 0 && !f.on_course && f.left_on.empty()) f.left_on = "still moving, over " + ground_under(car);
        falls.push_back(f);
        if (f.offer_after >= 0) {
            gm->Revive_chance();
            frames(kFps);  // and the offer can come again
        }
    }
    app::finish_trace(running);
    return falls;
}

}  // namespace level_ride
