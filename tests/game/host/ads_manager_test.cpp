/*
 * Checks that one ads manager serves the whole run and that hiding a banner never stops its
 * caller. The manager comes from a scene or is added by hand; Instance() finds it, and a second
 * one gives way to the first. BannerCaller is registered with the engine, so its step can be run
 * by name as a screen's would be.
 */
#include "game/host/ads_manager.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "support/test_engine.h"

using game::AdsManager;

namespace {
// A caller that hides the banner and then carries on, as the menu and the level do.
class BannerCaller final : public engine::Component {
    ENGINE_COMPONENT(BannerCaller)
public:
    // Set after the call to hideBanner, so it stays false if that call does not return normally.
    bool went_on = false;
    void HideAndGoOn() {
        AdsManager::Instance()->hideBanner();
        went_on = true;
    }
};
}  // namespace

ENGINE_REGISTER_COMPONENT(BannerCaller) { type.method("HideAndGoOn", &BannerCaller::HideAndGoOn); }

TEST(AdsManager, LoadingItsSceneAgainLeavesTheFirstOne) {
    testing_support::TestEngine e;
    // A slowed clock makes the return to 1 visible; at normal speed the check would prove nothing.
    e->set_time_scale(0.2f);
    ASSERT_TRUE(e->load_scene_now("AdsManagerTest"));
    EXPECT_FLOAT_EQ(e->time_scale(), 1.0f) << "adInitialize restores normal speed";
    AdsManager* first = AdsManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->object().persistent());
    EXPECT_EQ(first->bannerAdUnitId, "banner-unit-from-scene");

    // This load is carried out in the next frame. The arriving manager gives way, yet time runs
    // again, although it was stopped.
    e->set_time_scale(0);
    e->load_scene("AdsManagerTest");
    e.frames(1);
    auto all = e->find_objects_of_type<AdsManager>();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(AdsManager::Instance(), first);
    EXPECT_FLOAT_EQ(e->time_scale(), 1.0f);
}

TEST(AdsManager, InstanceFindsAnUnestablishedManagerOrNothing) {
    testing_support::TestEngine e;
    EXPECT_EQ(AdsManager::Instance(), nullptr);
    auto& obj = e->create_object("Ads");
    auto& ads = obj.add_component<AdsManager>();
    EXPECT_EQ(AdsManager::Instance(), &ads);
    auto& copy = e->create_object("Ads2");
    // The copy goes with its whole object as soon as the component is added, without a frame in
    // between.
    copy.add_component<AdsManager>();
    EXPECT_TRUE(copy.destroyed());
}

TEST(AdsManager, HidingWithoutABannerCompletesAndTheCallerGoesOn) {
    testing_support::TestEngine e;
    e->create_object("Ads").add_component<AdsManager>();
    auto& caller = e->create_object("Menu").add_component<BannerCaller>();
    engine::LogCapture log;
    // The result says only that the method was found and run, not that it got to its end. That is
    // why went_on is checked as well.
    EXPECT_TRUE(e->call_method(caller, "HideAndGoOn"));
    EXPECT_TRUE(caller.went_on);
    EXPECT_TRUE(log.lines().empty());

    auto* ads = AdsManager::Instance();
    ads->bannerView = std::make_unique<game::BannerView>();
    ads->hideBanner();
    EXPECT_FALSE(ads->bannerView->visible());
}
