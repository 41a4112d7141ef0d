// An object's components are torn down last-added first, the transform after all of them, so that
// a component can still read its object's transform while it goes.

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "support/test_engine.h"

namespace {

struct ReadsTransformWhenGone final : engine::Component {
    const char* type_name() const override { return "ReadsTransformWhenGone"; }
    float* seen = nullptr;
    ~ReadsTransformWhenGone() override {
        if (seen) *seen = transform().position().x;
    }
};

}  // namespace

TEST(TeardownOrder, TheTransformOutlivesTheOtherComponents) {
    float seen = 0;
    {
        testing_support::TestEngine e;
        auto& o = e->create_object("Holder");
        o.transform().set_position({7, 0, 0});
        o.add_component<ReadsTransformWhenGone>().seen = &seen;
    }
    EXPECT_EQ(seen, 7);
}
