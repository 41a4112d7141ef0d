// The level's buttons on keys and a controller: pause, the camera, back to the last checkpoint, and
// the controller's back button as the back key; the gear the HUD shows on the automatic gearbox.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "engine/core/input.h"
#include "engine/core/time.h"
#include "game/level/game_manager.h"
#include "game/props/vehicle_camera_config.h"
#include "support/level_fixture.h"
#include "support/test_engine.h"
#include "support/trace_lines.h"

namespace {

using engine::PadButton;
using game::GameStatus;

// Holds a controller button down for one frame when asked.
class PadPress final : public engine::Subsystem {
public:
    explicit PadPress(engine::Engine& e) : e_(e) {}
    void begin_frame() override {
        if (held_) e_.input().set_pad_button(*held_, false);
        held_ = std::exchange(next_, std::nullopt);
        if (held_) e_.input().set_pad_button(*held_, true);
    }
    std::optional<PadButton> next_, held_;

private:
    engine::Engine& e_;
};

struct Controls {
    level_testing::Level level;
    PadPress* pad;
    Controls() {
        pad = static_cast<PadPress*>(&level.e().add_subsystem(std::make_unique<PadPress>(level.e())));
        level.begin();
    }
    void press(PadButton b) {
        pad->next_ = b;
        level.frames(2);
    }
    GameStatus status() const { return level.gm().current_Status; }
};

TEST(LevelControls, StartPausesAndResumesAndTheBackButtonIsTheBackKey) {
    Controls c;
    for (PadButton b : {PadButton::Start, PadButton::East}) {
        SCOPED_TRACE(engine::pad_button_name(b));
        c.press(b);
        EXPECT_EQ(c.status(), GameStatus::Game_Pause);
        EXPECT_EQ(engine::Time::time_scale(), 0);
        EXPECT_TRUE(c.level.shown("Canvas/Pause"));
        c.press(b);
        EXPECT_EQ(c.status(), GameStatus::Game_Play);
        EXPECT_EQ(engine::Time::time_scale(), 1);
    }
}

TEST(LevelControls, NorthSwitchesTheCameraAndBackPutsTheBikeAtItsCheckpoint) {
    Controls c;
    auto& cameras = *c.level.vehicle->get_component<game::VehicleCameraConfig>();
    const int first = cameras.current_camera();
    c.press(PadButton::North);
    EXPECT_NE(cameras.current_camera(), first);

    // Riding: the RESET button's reposition; it leaves the clock and the dialogs alone.
    auto& point = c.level.e().create_object("Reposition");
    point.transform().set_position({4, 2, 30});
    c.level.bike().reposition_point = &point.transform();
    c.press(PadButton::Back);
    EXPECT_NEAR(glm::length(c.level.vehicle->transform().position() - engine::Vec3{4, 2, 30}), 0, 0.05);
    EXPECT_EQ(c.status(), GameStatus::Game_Play);

    // On the respawn offer: the RESPAWN button.
    c.level.frames(60);  // respawn requests are taken again
    c.level.gm().respawn_vehicle();
    ASSERT_EQ(c.status(), GameStatus::Game_Revive);
    c.press(PadButton::Back);
    EXPECT_EQ(c.status(), GameStatus::Game_Play);
    EXPECT_FALSE(c.level.shown("Canvas/Failed"));
    EXPECT_NEAR(glm::length(c.level.vehicle->transform().position() - c.level.start->transform().position()), 0, 0.05);

    // Paused, neither moves anything.
    c.press(PadButton::Start);
    const int camera = cameras.current_camera();
    c.press(PadButton::North);
    EXPECT_EQ(cameras.current_camera(), camera);
}

// Standing still the automatic gearbox has nothing engaged; it goes into reverse when the rider
// holds the brake at a standstill. Seen in the built game's HUD.
TEST(LevelControls, TheHudShowsNeutralAtAStandstillOnTheAutomaticGearbox) {
    const std::string script = testing_support::temp_path("gear_shown.json");
    const std::string trace = testing_support::temp_path("gear_shown.jsonl");
    std::ofstream(script) << R"({"events": [
        {"frame": 40, "key": "Up", "state": "down"}, {"frame": 70, "key": "Up", "state": "up"},
        {"frame": 200, "key": "Down", "state": "down"}, {"frame": 230, "key": "Down", "state": "up"}]})";
    std::string out;
    ASSERT_EQ(testing_support::run_motocourse("--headless --fps 60 --scene Level1 --frames 230 --input " + script +
                                                  " --trace " + trace + " --watch Canvas/HUD/Dash/Gear:Text.text",
                                              &out),
              0)
        << out;
    // What the HUD showed at the end of each frame named.
    const auto shown = testing_support::read_trace(trace);
    const auto at = [&](long long frame) {
        std::string text;
        for (auto& l : shown)
            if (l.kind() == "watch" && l.frame <= frame && l.j["value"].is_string()) text = l.j["value"].get<std::string>();
        return text;
    };
    EXPECT_EQ(at(39), "N") << "at the start";
    EXPECT_EQ(at(70), "1") << "the throttle";
    EXPECT_EQ(at(199), "N") << "rolled to a stop";
    EXPECT_EQ(at(230), "R") << "the brake held at a standstill reverses";
}

}  // namespace
