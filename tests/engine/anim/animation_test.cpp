// Animation clips and the Animation component: timing in both directions, wrap modes, layers,
// curves and events, the refusal of bad files, and the game's own clips.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/anim/animation.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "support/test_engine.h"

namespace anim_test {

// A component that the scene loader can create by name and that a clip's events can call. It keeps
// each argument in the order heard, so a test can check how often an event fired as well as that
// it did.
class EventProbe final : public engine::Component {
    ENGINE_COMPONENT(EventProbe)
public:
    std::vector<std::string> heard;
    void Ping(std::string s) { heard.push_back(s); }
};
// Clip files give an event's method as text, so the method must be registered under the very
// spelling they use.
ENGINE_REGISTER_COMPONENT(EventProbe) { type.method("Ping", &EventProbe::Ping); }

}  // namespace anim_test

namespace {

using engine::AnimationClip;
using engine::Animation;
using engine::Vec3;

// Writes a clip file into the temp folder and returns its path. The stream closes before the
// return, so the file is whole when the caller loads it; a second call with the same name
// overwrites the first file.
std::string write_clip(const std::string& file, const std::string& json) {
    auto path = testing_support::temp_path(file);
    std::ofstream(path) << json;
    return path;
}

// A one-second clip that moves position.y in a straight line from 0 to 2, so y is twice the clip's
// time: 0.25 s gives 0.5. Most expected heights in these tests come from that rule. The name
// serves both as the clip's name and as its file's.
std::shared_ptr<AnimationClip> rise(const std::string& name, const char* wrap = "once", int layer = 0) {
    return AnimationClip::load(write_clip(name + ".json", R"({"name": ")" + name + R"(", "length": 1, "wrap": ")" +
                                                             wrap + R"(", "layer": )" + std::to_string(layer) +
                                                             R"(, "curves": [{"property": "position.y",
                                                                 "keys": [[0, 0], [1, 2]]}]})"));
}

// Members are initialised in the order they are declared: the engine, then the object made in it,
// then the component added to that object. The last two are references into what the engine holds,
// so the engine must stay first.
struct Rig {
    testing_support::TestEngine e;
    engine::SceneObject& obj = e->create_object("Rig");
    Animation& anim = obj.add_component<Animation>();
    float y() const { return obj.transform().local_position().y; }
};

TEST(Animation, AClipPlayedForwardsReachesItsEndAfterItsLength) {
    Rig r;
    r.anim.AddClip(rise("up"));
    ASSERT_TRUE(r.anim.Play("up"));
    r.e.frames(30);
    EXPECT_NEAR(r.y(), 1.0f, 0.01f);
    EXPECT_TRUE(r.anim.IsPlaying("up"));
    r.e.frames(29);
    EXPECT_TRUE(r.anim.IsPlaying("up"));
    // The clip ends at 60 frames. The test looks at 59 and 61, so rounding in the sum of sixty
    // steps of 1/60 s cannot decide the result.
    r.e.frames(2);
    EXPECT_FALSE(r.anim.IsPlaying("up"));
    EXPECT_FALSE(r.anim.isPlaying());
    EXPECT_FLOAT_EQ(r.y(), 2.0f) << "it rests on its last pose";
}

TEST(Animation, PlayedBackwardsFromItsLengthItReachesTheStart) {
    Rig r;
    r.anim.AddClip(rise("up"));
    auto* s = r.anim["up"];
    ASSERT_NE(s, nullptr);
    s->speed = -1;
    s->time = s->length();
    r.anim.Play("up");
    EXPECT_FLOAT_EQ(r.y(), 2.0f) << "the starting pose shows at once";
    // From 1 s, 45 frames back leave 0.25 s, which is y 0.5. The 16 frames after that make 61 in
    // all, just past the start.
    r.e.frames(45);
    EXPECT_NEAR(r.y(), 0.5f, 0.01f);
    r.e.frames(16);
    EXPECT_FALSE(r.anim.IsPlaying("up"));
    EXPECT_FLOAT_EQ(r.y(), 0.0f);

    r.anim.Play("up");  // still at speed -1: a stopped clip runs back from its end again
    EXPECT_FLOAT_EQ(r.y(), 2.0f);
    r.e.frames(30);
    EXPECT_NEAR(r.y(), 1.0f, 0.01f);
    r.anim.Play("up");  // playing: it goes on
    EXPECT_NEAR(r.y(), 1.0f, 0.01f);
    // Play alone leaves a running clip where it is, as the call above shows. Rewinding first sends
    // it to its starting end, which at speed -1 is the last pose, y 2.
    r.anim.Rewind("up");
    r.anim.Play("up");
    EXPECT_FLOAT_EQ(r.y(), 2.0f);
}

TEST(Animation, LoopsWrapAndPingPongsTurnBack) {
    struct Case {
        const char* wrap;
        int frames;
        float y;
    };
    // Heights follow from time at 60 frames a second. Loop: 90 frames are 1.5 s, wrapped to 0.5, y
    // 1; 135 are 2.25 s, wrapped to 0.25, y 0.5. Pingpong: 105 frames are 1.75 s, 0.25 s from the
    // start on the way back, y 0.5, where a loop would show 1.5. Clampforever holds y 2 and still
    // counts as playing.
    const Case cases[] = {{"loop", 90, 1.0f}, {"loop", 135, 0.5f}, {"pingpong", 90, 1.0f},
                          {"pingpong", 105, 0.5f}, {"clampforever", 120, 2.0f}};
    for (const auto& c : cases) {
        Rig r;
        r.anim.AddClip(rise("up", c.wrap));
        r.anim.Play("up");
        r.e.frames(c.frames);
        EXPECT_NEAR(r.y(), c.y, 0.02f) << c.wrap << " after " << c.frames << " frames";
        EXPECT_TRUE(r.anim.IsPlaying("up")) << c.wrap;
    }
    Rig r;  // the component's wrap mode overrides the clip's, as the traps set it
    r.anim.AddClip(rise("up", "once"));
    // After 90 frames the clip's own "once" would have stopped it at y 2. Still playing at y 1
    // shows that the component's mode won.
    r.anim.set_wrap_mode(engine::WrapMode::Loop);
    r.anim.Play("up");
    r.e.frames(90);
    EXPECT_TRUE(r.anim.IsPlaying("up"));
    EXPECT_NEAR(r.y(), 1.0f, 0.02f);
}

// Clips a and b share layer 0 and c has layer 1. Starting b stops a and puts its time back to 0,
// while c plays on. Stop without a name then ends the clips of both layers.
TEST(Animation, PlayingAClipStopsTheOthersOfItsLayerOnly) {
    Rig r;
    r.anim.AddClip(rise("a", "loop", 0));
    r.anim.AddClip(rise("b", "loop", 0));
    r.anim.AddClip(rise("c", "loop", 1));
    r.anim.Play("a");
    r.anim.Play("c");
    r.e.frames(10);
    r.anim.Play("b");
    EXPECT_FALSE(r.anim.IsPlaying("a"));
    EXPECT_EQ(r.anim["a"]->time, 0.0f);
    EXPECT_TRUE(r.anim.IsPlaying("b"));
    EXPECT_TRUE(r.anim.IsPlaying("c"));
    EXPECT_FALSE(r.anim.Play("nope"));
    r.anim.Stop();
    EXPECT_FALSE(r.anim.isPlaying());
}

TEST(Animation, CurvesDriveChildrenRotationScaleAndEaseWhenSmooth) {
    Rig r;
    auto& blade = r.e->create_object("Blade", &r.obj.transform());
    // The file gives no name, so the clip takes one from the file. The third curve leads to a
    // child that does not exist; it must be passed over without keeping the other two from being
    // applied.
    auto clip = AnimationClip::load(write_clip("swing.json", R"({"length": 2, "wrap": "loop", "curves": [
        {"path": "Blade", "property": "rotation", "interpolation": "smooth", "keys": [[0, 0, 0, -40], [1, 0, 0, 40], [2, 0, 0, -40]]},
        {"path": "Blade", "property": "scale.x", "keys": [[0, 1], [2, 3]]},
        {"path": "Missing/Part", "property": "position", "keys": [[0, 1, 1, 1]]}]})"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "swing") << "named after its file";
    // sample poses the object directly at a given time, with no component playing and no frame
    // run.
    clip->sample(r.obj, 0.25f);
    // The smooth curve at a quarter of its first segment: 0.0625 x 2.5 = 0.15625, times the 80
    // degree span is 12.5, so the angle is -27.5. Euler angles read back from 0 up to 360, hence
    // 332.5. A straight line would give -20. The scale curve is linear: 1 + 2 x 0.125 = 1.25.
    const float eased = -40 + 80 * (0.25f * 0.25f * (3 - 2 * 0.25f));
    EXPECT_NEAR(blade.transform().local_euler_angles().z, eased + 360, 0.05f);
    EXPECT_NEAR(blade.transform().local_scale().x, 1.25f, 1e-5f);
    EXPECT_EQ(blade.transform().local_scale().y, 1.0f);
    clip->sample(r.obj, 1.0f);
    EXPECT_NEAR(blade.transform().local_euler_angles().z, 40, 0.05f);
}

TEST(Animation, PlayAutomaticallyStartsTheDefaultClipAndEventsCallByName) {
    testing_support::TestEngine e;
    auto dir = testing_support::temp_path("animcontent");
    std::filesystem::create_directories(dir + "/anims");
    std::ofstream(dir + "/anims/beat.json") << R"({"name": "beat", "length": 0.5, "wrap": "loop",
        "curves": [{"property": "position.x", "keys": [[0, 0], [0.5, 1]]}],
        "events": [{"time": 0.25, "method": "Ping", "arg": "mid"}]})";
    auto roots = e->content_roots();
    // The test's folder is added in front and the engine's own roots stay behind it, so the
    // relative path "anims/beat.json" in the scene can be resolved.
    roots.insert(roots.begin(), dir);
    e->set_content_roots(roots);

    engine::SceneLoader loader(e.get());
    // Building makes the objects and committing hands them to the engine, so find comes after
    // both. No code here calls Play: naming a clip in the scene is enough to start it.
    e->commit_objects(loader.build_json(engine::Json::parse(R"({"objects": [{"name": "Drum", "components": [
        {"type": "Animation", "clip": "anims/beat.json"}, {"type": "EventProbe"}]}]})"),
                                        "inline.json"));
    auto* obj = e->find("Drum");
    auto* anim = obj->get_component<Animation>();
    auto* probe = obj->get_component<anim_test::EventProbe>();
    e.frames(1);
    EXPECT_TRUE(anim->IsPlaying("beat"));
    EXPECT_EQ(anim->GetClipCount(), 1);
    // With the first frame this is 61 frames, about 1.02 s. The event at 0.25 s of a 0.5 s loop
    // falls at 0.25 and 0.75 s, and next at 1.25 s, so it is heard exactly twice.
    e.frames(60);  // two laps
    EXPECT_EQ(probe->heard, (std::vector<std::string>{"mid", "mid"}));
}

TEST(Animation, BadClipFilesAreRefusedNamingTheFileAndTheSceneGoesOn) {
    // Each text breaks one rule. The less obvious ones: brackets nested 20000 deep, which a
    // recursive reader could run out of stack on; a position key with two numbers after its time
    // instead of three; an axis on alpha, which has none; key times that go backwards; and valid
    // JSON whose top level is not an object.
    const std::string bad[] = {
        "{ not json",
        R"({"curves": )" + std::string(20000, '[') + std::string(20000, ']') + "}",
        R"({"curves": [{"property": "colour", "keys": [[0, 1]]}]})",
        R"({"curves": [{"property": "position", "keys": [[0, 1, 2]]}]})",
        R"({"curves": [{"property": "alpha.x", "keys": [[0, 1]]}]})",
        R"({"curves": [{"property": "position.y", "keys": [[1, 0], [0.5, 1]]}]})",
        R"({"curves": [{"property": "position.y", "keys": []}]})",
        R"({"curves": [{"property": "position.y", "keys": [[0, "up"]]}]})",
        R"({"wrap": "bounce", "curves": []})",
        R"({"length": -1, "curves": []})",
        R"({"curves": [{"property": "alpha", "interpolation": "cubic", "keys": [[0, 1]]}]})",
        R"([1, 2])",
    };
    engine::LogCapture log;
    int i = 0;
    for (const std::string& text : bad) {
        // Cleared for each file, so an earlier file's error cannot satisfy this one's check.
        log.clear();
        const auto path = write_clip("bad" + std::to_string(i++) + ".json", text);
        EXPECT_EQ(AnimationClip::load(path), nullptr) << text.substr(0, 80);
        EXPECT_TRUE(log.contains(engine::LogLevel::Error, "animation clip '" + path + "'")) << text.substr(0, 80);
    }

    Rig r;
    // A file that does not exist leaves the asset empty. Play then returns false, and frames must
    // still run with no clip to sample.
    r.anim.clip = engine::Asset<AnimationClip>::load("anims/does_not_exist.json");
    EXPECT_FALSE(r.anim.Play());
    r.e.frames(2);
}

// The component keeps where its curves land from one frame to the next; a part renamed, moved to
// another parent, destroyed or made after the clip started is found again, a freed one is never written.
TEST(Animation, CurveTargetsFollowTheSceneWhenItChanges) {
    Rig r;
    // Both keys of each curve hold the same value, so the result does not depend on the clip's
    // time: a target reads 5 or 0.25 if it was written and something else if it was not.
    auto clip = AnimationClip::load(write_clip("lift.json", R"({"length": 1, "wrap": "loop", "curves": [
        {"path": "Arm/Blade", "property": "position.y", "keys": [[0, 5], [1, 5]]},
        {"property": "alpha", "keys": [[0, 0.25], [1, 0.25]]}]})"));
    ASSERT_NE(clip, nullptr);
    r.anim.AddClip(clip);
    ASSERT_TRUE(r.anim.Play("lift"));
    auto& arm = r.e->create_object("Arm", &r.obj.transform());
    auto& blade = r.e->create_object("Blade", &arm.transform());
    r.e.frames(1);
    EXPECT_EQ(blade.transform().local_position().y, 5) << "a part made after the clip started";

    // Set back to 0 so that a 5 after the next frame could only come from the clip still writing
    // to the renamed object. The new Blade hangs directly under the rig, so its path is "Blade"
    // and not "Arm/Blade".
    blade.transform().set_local_position({0, 0, 0});
    blade.set_name("Old");
    auto& other = r.e->create_object("Blade", &r.obj.transform());
    r.e.frames(1);
    EXPECT_EQ(blade.transform().local_position().y, 0) << "renamed away";
    EXPECT_EQ(other.transform().local_position().y, 0) << "not on the path";
    other.transform().set_parent(&arm.transform(), false);
    r.e.frames(1);
    EXPECT_EQ(other.transform().local_position().y, 5) << "moved onto the path";

    r.e->destroy(other);
    r.e.frames(2);  // freed at the end of the first; the clip writes nowhere after it
    auto* group = r.obj.add_component_by_type("CanvasGroup");
    r.e.frames(1);
    // The field's write gives its value out as JSON, so despite the name this reads the component.
    EXPECT_EQ(engine::TypeRegistry::get().find_field("CanvasGroup", "alpha")->write(*group), 0.25f)
        << "a widget component given after the clip started";
}

TEST(Animation, WidgetCurvesSetAlphaAnchoredPositionAndScale) {
    Rig r;
    auto* rect = r.obj.add_component_by_type("RectTransform");
    auto* group = r.obj.add_component_by_type("CanvasGroup");
    auto clip = AnimationClip::load(write_clip("panel.json", R"({"length": 1, "curves": [
        {"property": "alpha", "keys": [[0, 0], [1, 1]]},
        {"property": "anchoredPosition", "keys": [[0, 0, 800], [1, 0, 0]]},
        {"property": "widgetScale.y", "keys": [[0, 0.5], [1, 1]]}]})"));
    ASSERT_NE(clip, nullptr);
    // Halfway through, each curve is halfway between its keys: alpha 0.5, y from 800 to 0 gives
    // 400, and scale from 0.5 to 1 gives 0.75. The scale curve names only y, so x must keep its 1.
    // "widgetScale" lands in the field registered as localScale.
    clip->sample(r.obj, 0.5f);
    auto& reg = engine::TypeRegistry::get();
    EXPECT_EQ(reg.find_field("CanvasGroup", "alpha")->write(*group), 0.5f);
    EXPECT_EQ(reg.find_field("RectTransform", "anchoredPosition")->write(*rect), engine::Json::array({0.0f, 400.0f}));
    EXPECT_EQ(reg.find_field("RectTransform", "localScale")->write(*rect), engine::Json::array({1.0f, 0.75f}));
}

TEST(Animator, SamplesItsClipAtItsSpeed) {
    testing_support::TestEngine e;
    auto& obj = e->create_object("Bike");
    auto& a = obj.add_component<engine::Animator>();
    a.clip.ptr = rise("intro", "loop");
    a.speed = 0.5f;
    // One second at speed 0.5 is 0.5 s of the clip, y 1. At full speed the loop would be back near
    // 0. The animator needs no Play call; having a clip is enough.
    e.frames(60);
    EXPECT_NEAR(obj.transform().local_position().y, 1.0f, 0.02f);
}

// The clips the game's scenes play.
TEST(GameClips, EveryClipLoadsUnderItsNameWithTheWrapItsUseNeeds) {
    struct Expect {
        const char* name;
        engine::WrapMode wrap;
    };
    const Expect clips[] = {
        {"menu", engine::WrapMode::Once},   {"levels", engine::WrapMode::Once}, {"quit_panel", engine::WrapMode::Once},
        {"arm", engine::WrapMode::Loop},    {"trunk", engine::WrapMode::Loop},  {"stake1a", engine::WrapMode::Loop},
        {"stake1b", engine::WrapMode::Loop}, {"blade2", engine::WrapMode::Loop}, {"spikes", engine::WrapMode::Once},
        {"label_pulse", engine::WrapMode::Loop}, {"button_pulse", engine::WrapMode::Loop},
    };
    testing_support::TestEngine e;
    // The capture spans the whole loop, so an error logged by any of the loads fails the final
    // count even if the clip itself came back usable.
    engine::LogCapture log;
    for (const auto& c : clips) {
        auto a = engine::Asset<AnimationClip>::load(std::string("anims/") + c.name + ".json");
        ASSERT_TRUE(a) << c.name;
        EXPECT_EQ(a->name(), c.name);
        EXPECT_EQ(a->wrap_mode(), c.wrap) << c.name;
        EXPECT_GT(a->length(), 0.0f) << c.name;
    }
    EXPECT_EQ(log.count_level(engine::LogLevel::Error), 0);
}

}  // namespace
