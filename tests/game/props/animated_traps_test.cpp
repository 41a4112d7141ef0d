/*
 * Builds small scenes around the trap components and judges them by what Animation reports: which
 * clips play, for how long, and with which wrap mode. The looping traps get an Animation filled
 * with clips first and the trap component second, then frames are run and the clip states read.
 * The trigger tests also need a PhysicsWorld in the engine before any colliders are made, and move
 * or drop bodies into the trigger to start the spikes. Waits are counted in frames at 60 to the
 * second and mostly worked out from clip lengths.
 */
#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/props/animated_traps.h"
#include "support/test_engine.h"

using engine::Animation;
using engine::AnimationClip;
using engine::Asset;
using engine::WrapMode;

namespace {

// Clips of half a second that play once by themselves ("anims/props/arm"), so that any looping is the
// trap's doing, or the game's clips ("anims/crusher").
Asset<AnimationClip> clip(const std::string& path) { return Asset<AnimationClip>::load(path + ".json"); }

// An object with an Animation that holds the named clips (the first is the default one) and does not
// play by itself, then the trap starter.
template <typename Trap>
Animation& trap(testing_support::TestEngine& e, std::vector<std::string> clips, bool play_automatically = false) {
    // A temporary trap is made only to ask for its type name, which becomes the object's name.
    engine::SceneObject& o = e->create_object(Trap().type_name());
    auto& anim = o.add_component<Animation>();
    // A bare name gets the test folder and a path is kept: "arm" loads "anims/props/arm.json",
    // "anims/crusher" loads "anims/crusher.json".
    for (auto& c : clips) anim.clips.push_back(clip(c.find('/') == std::string::npos ? "anims/props/" + c : c));
    if (!clips.empty()) anim.clip = anim.clips.front();
    anim.playAutomatically = play_automatically;
    // The trap comes last, so the clips and the play setting are in place whichever of its steps
    // reads them.
    o.add_component<Trap>();
    return anim;
}

}  // namespace

TEST(DT, TrapsLoopTheirClipsAndPlayTheNamedOnes) {
    testing_support::TestEngine e;
    auto& dt1 = trap<game::DT_01>(e, {"arm", "trunk"});
    auto& dt2 = trap<game::DT_02>(e, {"stake1a", "stake1b"});
    auto& dt5 = trap<game::DT_05>(e, {"blade2"});
    e.frames(1);
    for (auto* a : {&dt1, &dt2, &dt5})
        for (auto& c : a->clips) EXPECT_EQ((*a)[c->name()]->wrap_mode, WrapMode::Loop) << c->name();
    // The second clip is played last: it plays whatever the layers.
    EXPECT_TRUE(dt1.IsPlaying("trunk"));
    EXPECT_TRUE(dt2.IsPlaying("stake1b"));
    EXPECT_TRUE(dt5.IsPlaying("blade2"));
    // Looping: still playing long after one length of the clip.
    e.frames(static_cast<int>(dt5["blade2"]->length() * 60 * 3) + 10);
    // The wait above is over three lengths: a half-second clip gives 0.5 * 60 * 3 + 10 = 100
    // frames, while one playing once would end after about 30.
    EXPECT_TRUE(dt1.IsPlaying("trunk"));
    EXPECT_TRUE(dt5.IsPlaying("blade2"));
}

TEST(DT, ClipsOnSeparateLayersPlayTogether) {
    testing_support::TestEngine e;
    auto& dt1 = trap<game::DT_01>(e, {"arm", "trunk"});
    // Layers are set after the trap is added but before the first frame; the test relies on the
    // trap starting its clips only when frames run.
    dt1["arm"]->layer = 0;
    dt1["trunk"]->layer = 1;
    auto& same = trap<game::DT_02>(e, {"stake1a", "stake1b"});
    same["stake1a"]->layer = same["stake1b"]->layer = 0;
    e.frames(2);
    EXPECT_TRUE(dt1.IsPlaying("arm"));
    EXPECT_TRUE(dt1.IsPlaying("trunk"));
    EXPECT_FALSE(same.IsPlaying("stake1a"));  // stopped by the second play of its layer
    EXPECT_TRUE(same.IsPlaying("stake1b"));
}

TEST(DT, ATrapThatPlaysItsOwnClipLoopsIt) {
    testing_support::TestEngine e;
    auto& dt3 = trap<game::DT_03>(e, {"anims/crusher"}, true);
    auto& dt4 = trap<game::DT_04>(e, {"anims/hammer"}, true);
    e.frames(1);
    EXPECT_EQ(dt3["crusher"]->wrap_mode, WrapMode::Loop);
    EXPECT_EQ(dt4["hammer"]->wrap_mode, WrapMode::Loop);
    // Two and a half lengths put the check in the middle of a crusher pass, away from the moment
    // where the clip wraps.
    e.frames(static_cast<int>(dt3["crusher"]->length() * 60 * 2.5f));
    EXPECT_TRUE(dt3.IsPlaying("crusher"));
    EXPECT_TRUE(dt4.IsPlaying("hammer"));
}

TEST(DT, WithoutAnAnimationTheTrapsDoNothingAndSayNothing) {
    testing_support::TestEngine e;
    e->add_subsystem(std::make_unique<engine::PhysicsWorld>(*e));
    // Capture starts before the traps are added, so a message from their creation would count too.
    engine::LogCapture log;
    auto& o = e->create_object("Bare");
    o.add_component<game::DT_01>();
    o.add_component<game::DT_02>();
    o.add_component<game::DT_03>();
    o.add_component<game::DT_04>();
    o.add_component<game::DT_05>();
    auto& trigger = e->create_object("Trigger");
    trigger.add_component<engine::BoxCollider>().is_trigger = true;
    trigger.add_component<game::DT_06>();
    auto& spikes = e->create_object("Spikes");  // tagged, but without an Animation
    spikes.set_tag("spikes");
    auto& ball = e->create_object("Ball");
    ball.transform().set_position({0, 2, 0});
    ball.add_component<engine::SphereCollider>();
    ball.add_component<engine::RigidBody>();
    e.frames(90);
    spikes.set_tag("Untagged");  // and with no spikes at all
    ball.transform().set_position({0, 2, 0});
    // Without this the ball would keep the speed of its first fall, and the second run would not
    // repeat the first.
    ball.get_component<engine::RigidBody>()->set_velocity({0, 0, 0});
    e.frames(90);
    // The front line is read only when the check fails, which is when there is one.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
}

TEST(DT_06, EveryEntryIntoTheTriggerSetsOffTheSpikesAgain) {
    testing_support::TestEngine e;
    e->add_subsystem(std::make_unique<engine::PhysicsWorld>(*e));
    auto& trigger = e->create_object("Trigger");
    auto& box = trigger.add_component<engine::BoxCollider>();
    box.is_trigger = true;
    box.size = {4, 1, 4};
    trigger.add_component<game::DT_06>();
    auto& spikes = e->create_object("Spikes");
    spikes.set_tag("spikes");
    spikes.transform().set_position({20, 0, 0});
    auto& anim = spikes.add_component<Animation>();
    anim.clips.push_back(clip("anims/props/spikes"));
    anim.playAutomatically = false;
    e.frames(1);
    ASSERT_FALSE(anim.IsPlaying("spikes"));
    float length = anim["spikes"]->length();
    // The waits below are computed from this length, and a clip of no length could not be seen
    // playing.
    ASSERT_GT(length, 0.0f);

    // Anything at all: a kinematic block moved through the trigger, twice, then a falling ball.
    auto& block = e->create_object("Block");
    block.transform().set_position({0, 5, 0});
    block.add_component<engine::BoxCollider>();
    // Kinematic, so gravity leaves the block alone and it enters or leaves the trigger only when
    // the test moves it.
    block.add_component<engine::RigidBody>().set_kinematic(true);
    for (int pass = 0; pass < 2; ++pass) {
        // Frames spent outside first let physics see the block clear of the trigger, so that the
        // next move counts as an entry.
        e.frames(2);
        block.transform().set_position({0, 0, 0});
        e.frames(3);
        EXPECT_TRUE(anim.IsPlaying("spikes")) << pass;
        block.transform().set_position({0, 5, 0});
        // Long enough for the clip to run out, 40 frames for half a second, so that playing in the
        // next pass can only come from a new entry.
        e.frames(static_cast<int>(length * 60) + 10);
        EXPECT_FALSE(anim.IsPlaying("spikes")) << pass;
    }
    auto& ball = e->create_object("Ball");
    ball.transform().set_position({0, 3, 0});
    ball.add_component<engine::SphereCollider>();
    ball.add_component<engine::RigidBody>();
    // The check has to fall after the ball reaches the trigger and before the clip ends, so the
    // drop height and this count go together.
    e.frames(60);
    EXPECT_TRUE(anim.IsPlaying("spikes"));
}

// Two spike traps in one scene: a ball dropped into either trigger sets off that trap's own bed and
// leaves the other's down.
TEST(DT_06, EachTrapSetsOffItsOwnSpikeBed) {
    testing_support::TestEngine e;
    e->add_subsystem(std::make_unique<engine::PhysicsWorld>(*e));
    engine::SceneObject* traps[2] = {e->instantiate("spike_trap", {0, 0, 0}, engine::quat_identity()),
                                     e->instantiate("spike_trap", {20, 0, 0}, engine::quat_identity())};
    ASSERT_TRUE(traps[0] && traps[1]);
    Animation* beds[2];
    for (int i = 0; i < 2; ++i) {
        beds[i] = traps[i]->transform().find("SpikeBed")->object().get_component<Animation>();
        ASSERT_NE(beds[i], nullptr);
    }
    e.frames(1);
    const int clip_frames = static_cast<int>((*beds[0])["spikes"]->length() * 60) + 10;
    // The second trap goes first: a trap that simply took the first bed in the scene would move
    // the wrong one at once.
    for (int first : {1, 0}) {
        SCOPED_TRACE(first);
        auto& ball = e->create_object("Ball");
        ball.transform().set_position(traps[first]->transform().position() + engine::Vec3(0, 3, -2.5f));
        ball.add_component<engine::SphereCollider>();
        ball.add_component<engine::RigidBody>();
        bool played[2] = {false, false};
        for (int f = 0; f < 60; ++f) {
            e.frames(1);
            // Gathered frame by frame, because a bed that played briefly could be still again by
            // the last frame.
            for (int i = 0; i < 2; ++i) played[i] = played[i] || beds[i]->IsPlaying("spikes");
        }
        EXPECT_TRUE(played[first]);
        EXPECT_FALSE(played[1 - first]);
        e->destroy_immediate(ball);
        // Lets this bed finish before the other trap's turn, where it would otherwise be counted
        // as wrongly set off.
        e.frames(clip_frames);
    }
}
