/*
 * Runs a TestEngine frame by frame and checks when component callbacks happen, what destruction
 * does and what lookups and messages can reach. Probe records its callbacks in `calls`, which the
 * tests compare before and after e.frames(). Activation calls its hooks at once, whereas start,
 * update and posted messages wait for a frame. destroy() takes effect at the end of the frame and
 * destroy_immediate() on the spot, though the memory lasts until the frame ends.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "probe.h"
#include "support/test_engine.h"

namespace core_test {
// Makes the fields and methods known by name. Posted messages look methods up here, so "Say"
// arrives while "Missing" finds no receiver.
ENGINE_REGISTER_COMPONENT(Probe) {
    type.field("value", &Probe::value).field("other", &Probe::other).field("label", &Probe::label);
    type.method("Poke", &Probe::Poke).method("Say", &Probe::Say);
}
}  // namespace core_test

namespace {

using core_test::Probe;
using Calls = std::vector<std::string>;

TEST(Lifecycle, HooksRunInOrderAndStartComesBeforeTheFirstUpdate) {
    testing_support::TestEngine e;
    auto& obj = e->create_object("A");
    Calls seen;
    auto& p = obj.add_component<Probe>();
    // A second record owned by the test, because the probe and its own `calls` are gone after the
    // frame that destroys it.
    p.mirror = &seen;
    // Added at run time to an active object: awake and enabled at once, start waits for the frame.
    EXPECT_EQ(p.calls, (Calls{"awake", "on_enable"}));
    e.frames(1);
    EXPECT_EQ(p.calls, (Calls{"awake", "on_enable", "start", "update"}));
    seen.clear();
    obj.set_active(false);
    obj.set_active(true);
    e->destroy(obj);
    // destroy() has only queued the object, so no hook has run yet.
    EXPECT_EQ(p.calls.back(), "on_enable");
    e.frames(1);  // still alive during the frame, gone at its end
    EXPECT_EQ(seen, (Calls{"on_disable", "on_enable", "on_disable", "on_destroy"}));
    EXPECT_EQ(e->find("A"), nullptr);
}

TEST(Lifecycle, AwakeWaitsUntilTheObjectIsFirstActive) {
    testing_support::TestEngine e;
    auto& parent = e->create_object("Parent");
    parent.set_active(false);
    auto& child = e->create_object("Child", &parent.transform());
    auto& p = child.add_component<Probe>();
    EXPECT_TRUE(p.calls.empty());
    e.frames(3);
    EXPECT_TRUE(p.calls.empty());
    EXPECT_EQ(p.updates, 0);
    // The child was never switched off itself; its parent alone held back awake, which now runs
    // inside this call without waiting for a frame.
    parent.set_active(true);
    EXPECT_EQ(p.calls, (Calls{"awake", "on_enable"}));
    e.frames(1);
    EXPECT_EQ(p.updates, 1);
}

TEST(Lifecycle, ImmediateDestroyEmptiesReferencesAtOnce) {
    testing_support::TestEngine e;
    auto& obj = e->create_object("Single");
    auto& p = obj.add_component<Probe>();
    engine::Ref<Probe> ref(&p);
    // Destroys the component alone; its object is still found after the frame.
    e->destroy_immediate(p);
    EXPECT_FALSE(ref.valid());
    EXPECT_EQ(obj.get_component<Probe>(), nullptr);
    EXPECT_EQ(p.calls.back(), "on_destroy");  // memory goes at the end of the frame
    e.frames(1);
    EXPECT_NE(e->find("Single"), nullptr);
}

TEST(Lifecycle, MissingReferenceIsLoggedAndTheNextCallbackStillRuns) {
    struct Follower final : engine::Component {
        const char* type_name() const override { return "Follower"; }
        engine::Ref<engine::SceneObject> target;
        int reached = 0;
        void update() override {
            target->set_active(true);  // throws: never assigned
            ++reached;
        }
    };
    testing_support::TestEngine e;
    engine::LogCapture log;
    auto& f = e->create_object("F").add_component<Follower>();
    f.target.set_label("Follower.target");
    auto& p = e->create_object("P").add_component<Probe>();
    // The exception ends only Follower's update, so P, made after it, is still updated in both
    // frames. The label set above is what names the reference in the log.
    e.frames(2);
    EXPECT_EQ(f.reached, 0);
    EXPECT_EQ(p.updates, 2);
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "missing reference: Follower.target"));
}

TEST(Lifecycle, FindByNameAndTagSeeOnlyActiveObjects) {
    testing_support::TestEngine e;
    auto& a = e->create_object("Gate");
    a.set_tag("Player");
    auto& b = e->create_object("Hidden", &a.transform());
    EXPECT_EQ(e->find("Gate"), &a);
    EXPECT_EQ(e->find("Gate/Hidden"), &b);
    EXPECT_EQ(e->find_with_tag("Player"), &a);
    // Switching off the parent hides the child from find() as well.
    a.set_active(false);
    EXPECT_EQ(e->find("Gate"), nullptr);
    EXPECT_EQ(e->find("Hidden"), nullptr);
    EXPECT_EQ(e->find_with_tag("Player"), nullptr);
    EXPECT_EQ(e->find_by_path("Gate/Hidden"), &b);  // paths reach inactive objects
}

TEST(Lifecycle, MessagesReachRegisteredMethodsOnTheNextFrame) {
    testing_support::TestEngine e;
    engine::LogCapture log;
    auto& p = e->create_object("AndroidObj").add_component<Probe>();
    e->post_message("AndroidObj", "Say", std::string("1"));
    e->post_message("AndroidObj", "Missing", {});
    e->post_message("Nobody", "Say", std::string("2"));
    // Still just awake and on_enable: posting only queues. In the frame the message comes third,
    // ahead of start and update.
    EXPECT_EQ(p.calls.size(), 2u);
    e.frames(1);
    EXPECT_EQ(p.calls[2], "Say:1");
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "'Missing' for 'AndroidObj' has no receiver"));
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "'Say' for 'Nobody': no such active object"));
}

}  // namespace
