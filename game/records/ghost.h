#pragma once
// The ghost: a translucent bike that rides the personal best's path beside the player. The best run
// left its poses, one a frame, each with the run time it was taken at (in fixed steps); the ghost
// shows the pose of the same run time as the player's clock, so it starts with the player, holds
// while the level is paused and rides on through a respawn offer. Nothing is simulated again.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {
class Transform;
}

namespace game::records {

// One frame of a bike: where it stood, and how its body leant and its handlebar turned.
struct GhostPose {
    long long step = 0;  // fixed steps of the run when the pose was taken
    engine::Vec3 position{0, 0, 0};
    engine::Quat rotation = engine::quat_identity();
    engine::Quat body = engine::quat_identity();   // local rotation of the body (lean)
    engine::Quat steer = engine::quat_identity();  // local rotation of the handlebar
    bool operator==(const GhostPose&) const = default;
};

struct GhostTrack {
    std::string level;
    int vehicle = 0;
    int hundredths = 0;  // the run's time
    std::vector<GhostPose> poses;  // in the order the frames came; steps never go down

    // Frame `occurrence` (0 first) of those taken at `step`; between two frames taken around `step`
    // when none was, the pose in between; the first and last frames before and after the track.
    GhostPose pose_at(long long step, int occurrence) const;

    // Written with every number as its float reads back exactly.
    std::string to_text() const;
    static std::optional<GhostTrack> parse(const std::string& text, std::string* error);
    static std::optional<GhostTrack> load(const std::filesystem::path& file, std::string* error);
};

// The pose of a bike object as the ghost keeps it: its transform, and its "Body" and "Steer" children.
GhostPose pose_of(const engine::Transform& bike, long long step);

// On the ghost bike: puts it where the track was at the run time it is given each frame.
class GhostRider final : public engine::Component {
    ENGINE_COMPONENT(GhostRider)
public:
    void set_track(GhostTrack track);
    const GhostTrack& track() const { return track_; }
    // The run's time in fixed steps, this frame; the ghost moves there.
    void show_step(long long step);
    const GhostPose& shown() const { return shown_; }

private:
    GhostTrack track_;
    GhostPose shown_;
    long long last_step_ = -1;
    int occurrence_ = 0;  // frames already shown at last_step_
};

}  // namespace game::records
