// Dust and skid emitters under the wheels: made on first contact, chosen by the ground's tag, and
// their sound and emission by speed, brake and side slip.
#include <gtest/gtest.h>

#include "bike_rig.h"
#include "support/test_engine.h"

namespace {

using namespace bike_test;

// Puts a bike on ground with a chosen tag and reads back the dust emitter and sound source of its
// wheels. SurfaceRig gives the bike its ground entries and steps it until the emitters exist; a
// test then sets throttle or brake on the bike, calls ride(), and looks at emission, volume, clip
// or colour. Clips are silent and are told apart by pointer, not by sound.
std::shared_ptr<engine::AudioClip> clip(const char* name) {
    return engine::AudioClip::from_samples(name, std::vector<short>(44100, 0), 1, 44100);
}

// Members are destroyed in reverse order, so the engine, declared first, outlives the rig and the
// clips.
struct SurfaceRig {
    testing_support::TestEngine e;
    Rig r;
    std::shared_ptr<engine::AudioClip> skid = clip("skid"), roll = clip("roll"), other = clip("other");

    explicit SurfaceRig(const std::string& ground_tag) {
        add_ground(*e, ground_tag);
        RigOptions o;
        o.automatic = false;
        o.dust_template = true;
        r = make_bike(*e, o);
        // A manual bike starts in neutral, so it is put into first gear by hand.
        r.bike->NeutralGear = false;
        r.bike->currentGear = 1;
        game::HitGround street;
        street.brakeSound.ptr = skid;
        street.brakeColor = {0.9f, 0.9f, 0.9f, 1};
        game::HitGround dirt;
        dirt.tag = "dirt";
        dirt.grounded = true;
        dirt.brakeSound.ptr = other;
        dirt.groundSound.ptr = roll;
        dirt.brakeColor = {0.6f, 0.4f, 0.2f, 1};
        game::HitGround dirt_again = dirt;  // a later entry for the same tag wins
        dirt_again.brakeColor = {0.1f, 0.2f, 0.3f, 1};
        dirt_again.brakeSound.ptr = skid;
        r.bike->bikeSetting.hitGround = {street, dirt, dirt_again};
        step(*e, 40);  // settle; the emitters appear on first contact
    }
    // Both accessors dereference Particle[wheel], so the wheel must have touched the ground first;
    // 0 is the front wheel and 1 the rear.
    engine::ParticleSystem& dust(int wheel) { return *r.bike->Particle[wheel]->get_component<engine::ParticleSystem>(); }
    engine::AudioSource& sound(int wheel) { return *r.bike->Particle[wheel]->get_component<engine::AudioSource>(); }
    void ride(float speed, int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            // Speed is set again before every step, so speed lost to drag or braking does not
            // build up over the steps.
            r.set_speed(speed);
            step(*e);
        }
    }
};

TEST(SurfaceEffects, EmittersAreMadeOncePerWheelOnFirstContact) {
    SurfaceRig s("street");
    for (int w = 0; w < 2; ++w) {
        ASSERT_NE(s.r.bike->Particle[w].get(), nullptr) << w;
        EXPECT_EQ(s.r.bike->Particle[w]->name(), "WheelParticle");
        EXPECT_EQ(s.r.bike->Particle[w]->transform().parent(), &s.r.root->transform());
    }
    EXPECT_EQ(s.r.bike->Particle[2].get(), nullptr);
    engine::SceneObject* first = s.r.bike->Particle[1].get();
    s.ride(10, 20);
    EXPECT_EQ(s.r.bike->Particle[1].get(), first);
}

TEST(SurfaceEffects, DustyGroundThrowsDustWhileRollingAndStreetFadesOut) {
    {
        SurfaceRig s("dirt");
        s.r.bike->accelFwd = 0.2f;
        s.ride(20, 3);
        EXPECT_TRUE(s.dust(1).emit);
        EXPECT_FLOAT_EQ(s.sound(1).volume(), 0.5f);
        EXPECT_TRUE(s.sound(1).isPlaying());
        EXPECT_EQ(s.dust(1).startColor, (engine::Color{0.1f, 0.2f, 0.3f, 1})) << "the later entry wins";
    }
    {
        SurfaceRig s("street");
        // Starting from full volume lets one step of fading show as a value below 1.
        s.sound(1).set_volume(1);
        s.r.bike->accelFwd = 0.2f;
        s.ride(20, 1);
        EXPECT_FALSE(s.dust(1).emit);
        EXPECT_LT(s.sound(1).volume(), 1) << "fading out";
    }
}

TEST(SurfaceEffects, BrakingSkidsTheRearWheelOnly) {
    SurfaceRig s("street");
    // Emission is cleared first, so a front wheel that began to skid in the two steps would show.
    s.dust(0).emit = false;
    s.r.bike->brake = true;
    s.ride(30, 2);
    EXPECT_TRUE(s.dust(1).emit);
    EXPECT_NEAR(s.sound(1).volume(), 0.5f, 1e-4);
    EXPECT_EQ(s.sound(1).get_clip(), s.skid.get());
    EXPECT_FALSE(s.dust(0).emit) << "the front keeps its state without the back input";
    EXPECT_EQ(s.dust(1).startColor, (engine::Color{0.9f, 0.9f, 0.9f, 1}));
}

TEST(SurfaceEffects, LeavingTheGroundStopsEmissionButKeepsTheSound) {
    SurfaceRig s("street");
    s.r.bike->brake = true;
    s.ride(30, 2);
    ASSERT_TRUE(s.dust(1).emit);
    const float volume = s.sound(1).volume();
    s.r.rb->set_velocity({0, 0, 0});
    // Lifted to a height of 30 with the brake still on, the wheels lose contact, and two steps are
    // too few to fall back.
    s.r.root->transform().set_position({0, 30, 0});
    s.ride(30, 2);
    EXPECT_FALSE(s.dust(1).emit);
    EXPECT_FLOAT_EQ(s.sound(1).volume(), volume);
}

}  // namespace
