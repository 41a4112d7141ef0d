/*
 * Calls a DesktopHost built from the game's contract by method name, checks what the video and
 * quit calls leave behind, and expects a HostError for a name that differs only in case.
 */
#include "game/host/desktop_contract.h"

#include <gtest/gtest.h>

#include "engine/platform/application.h"
#include "support/test_engine.h"

using engine::DesktopHost;

TEST(DesktopContract, PlaysEveryMethodTheGameCallsAndOnlyThose) {
    const bool was_headless = engine::Application::headless();
    engine::Application::set_headless(true);
    testing_support::TestEngine e;
    auto& host = static_cast<DesktopHost&>(e->add_subsystem(std::make_unique<DesktopHost>(*e, game::desktop_contract())));
    for (const char* m : {"chaping", "ChaPing", "KeFu", "MoreGame", "Hide"}) EXPECT_NO_THROW(host.call(m)) << m;
    host.call("GameVideo1", {"1"});
    EXPECT_TRUE(host.video_remaining());
    EXPECT_THROW(host.call("chaPing"), engine::HostError) << "the activity's names are case-sensitive";
    // The quit flag is static, so it is cleared first to prove that QuitGame raises it.
    engine::Application::clear_quit();
    host.call("QuitGame");
    EXPECT_TRUE(engine::Application::quit_requested());
    engine::Application::clear_quit();
    engine::Application::set_headless(was_headless);
}
