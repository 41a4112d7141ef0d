/*
 * Checks that a watcher set on a transform hears changes to it, including those that come through
 * its parent, and is told once when the transform goes.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "support/test_engine.h"

namespace {

using namespace engine;

struct CountingWatcher final : TransformWatcher {
    int changed = 0, gone = 0;
    Transform* last = nullptr;
    void transform_changed(Transform& t) override {
        ++changed;
        last = &t;
    }
    void transform_gone(Transform&) override { ++gone; }
};

TEST(TransformWatcher, HearsOwnAndParentChangesAndTheEnd) {
    // Declared outside the engine's block, because the child's transform still points to it while
    // the engine is torn down.
    CountingWatcher w;
    {
        testing_support::TestEngine e;
        SceneObject& parent = e->create_object("Parent");
        SceneObject& child = e->create_object("Child", &parent.transform());
        child.transform().set_watcher(&w);
        child.transform().set_local_position({1, 0, 0});
        parent.transform().set_position({0, 2, 0});
        parent.transform().set_local_scale({2, 2, 2});
        // One move of its own, then the parent's move and scale, with the child passed as the
        // changed transform.
        EXPECT_EQ(w.changed, 3);
        EXPECT_EQ(w.last, &child.transform());
        child.transform().set_watcher(nullptr);
        parent.transform().set_position({0, 3, 0});
        EXPECT_EQ(w.changed, 3);
        child.transform().set_watcher(&w);
        EXPECT_EQ(w.gone, 0);
    }
    // Freed with its engine: told once, and never touched again.
    EXPECT_EQ(w.gone, 1);
}

}  // namespace
