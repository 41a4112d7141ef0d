// The sets systems walk instead of the scene: a component is in its set exactly while it is enabled
// on an active object, and the set lists its members in the order they were made.
#include "engine/core/component_set.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "support/test_engine.h"

namespace {

class Member final : public engine::Component {
public:
    const char* type_name() const override { return "Member"; }
    void on_enable() override { engine::set_of(*this).add(*this); }
    void on_disable() override { engine::set_of(*this).remove(*this); }
};

using Members = std::vector<Member*>;

TEST(ComponentSet, HoldsWhatIsEnabledOnActiveObjectsInTheOrderOfMaking) {
    testing_support::TestEngine e;
    auto& set = e->enabled_set<Member>();
    engine::SceneObject& parent = e->create_object("Parent");
    engine::SceneObject& child = e->create_object("Child");
    child.transform().set_parent(&parent.transform());
    Member& a = parent.add_component<Member>();
    Member& b = child.add_component<Member>();
    Member& c = e->create_object("Other").add_component<Member>();
    EXPECT_EQ(set.items(), (Members{&a, &b, &c}));

    b.set_enabled(false);
    EXPECT_EQ(set.items(), (Members{&a, &c}));
    b.set_enabled(true);
    EXPECT_EQ(set.items(), (Members{&a, &b, &c})) << "back in its place, not at the end";

    parent.set_active(false);  // takes its child with it
    EXPECT_EQ(set.items(), (Members{&c}));
    parent.set_active(true);
    EXPECT_EQ(set.items(), (Members{&a, &b, &c}));

    const auto version = set.version();
    e->destroy_immediate(child);
    EXPECT_EQ(set.items(), (Members{&a, &c}));
    EXPECT_NE(set.version(), version);
    e->destroy(c.object());
    e.frames(1);
    EXPECT_EQ(set.items(), (Members{&a}));
}

TEST(ComponentSet, EachEngineKeepsItsOwn) {
    testing_support::TestEngine one;
    Member& m = one->create_object("A").add_component<Member>();
    {
        testing_support::TestEngine two;
        two->create_object("B").add_component<Member>();
        EXPECT_EQ(two->enabled_set<Member>().size(), 1u);
    }
    EXPECT_EQ(one->enabled_set<Member>().items(), (Members{&m}));
}

}  // namespace
