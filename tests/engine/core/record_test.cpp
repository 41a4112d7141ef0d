// Settings records read from scene files through their one table of fields: in place, refused with
// the field's name, written whole, and with references that name their owner when missing.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "engine/core/engine.h"
#include "engine/core/record.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_object.h"
#include "support/test_engine.h"

namespace core_test {

struct Inner {
    float speed = 5;
    engine::Ref<engine::Transform> target;

    // Each entry ties a JSON key to a member. Reading, writing and the refusal of unknown keys go
    // by this table, so a new member needs an entry here to take part.
    static constexpr auto fields = std::tuple{engine::field("speed", &Inner::speed), engine::field("target", &Inner::target)};
};

struct Outer {
    std::string name = "plain";
    Inner inner;
    bool needs_name = false;

    static constexpr auto fields = std::tuple{
        engine::field("name", &Outer::name),
        engine::field("inner", &Outer::inner),
        engine::field("needs_name", &Outer::needs_name)};

    // The rule spans two fields, so it can be judged only when both have been read: needs_name
    // alone passes, because name starts as "plain", and it takes an empty name as well to throw.
    void validate() const {
        if (needs_name && name.empty()) throw engine::FieldError("a name is needed");
    }
};

class RecordHolder final : public engine::Component {
    ENGINE_COMPONENT(RecordHolder)
public:
    Outer settings;
};

// The name given here is the "type" that the scene text in build asks for, and it also begins the
// field path in error messages.
ENGINE_REGISTER_COMPONENT(RecordHolder) { type.field("settings", &RecordHolder::settings); }

}  // namespace core_test

namespace {

using core_test::RecordHolder;

// The settings are pasted in as text, so they must be valid JSON by themselves. Goal is there for
// a target to name. A refused record throws out of this function; otherwise the component returned
// belongs to the engine and must not be used after it.
core_test::RecordHolder& build(engine::Engine& e, const std::string& settings) {
    auto doc = engine::Json::parse(R"({"objects": [{"name": "Goal"}, {"name": "Holder", "components": [{"type": "RecordHolder", "settings": )" +
                                   settings + "}]}]}");
    auto built = engine::SceneLoader(e).build_json(doc, "records.json");
    e.commit_objects(built);
    return *e.find("Holder")->get_component<RecordHolder>();
}

// The file names inner but only its target, so speed must stay 5: a nested record is filled in
// place too, not reset or required to be complete.
TEST(Records, AFileChangesOnlyTheFieldsItNamesAndTheRecordWritesWhole) {
    testing_support::TestEngine e;
    auto& holder = build(e.get(), R"({"inner": {"target": "Goal"}})");
    EXPECT_EQ(holder.settings.name, "plain");
    EXPECT_EQ(holder.settings.inner.speed, 5);
    EXPECT_EQ(holder.settings.inner.target.get(), &e->find("Goal")->transform());
    // The reference keeps the label it was given when the component was attached.
    EXPECT_EQ(holder.settings.inner.target.label(), "RecordHolder.target");

    // Writing puts out the defaults as well as what the file set, and turns the reference back
    // into the object's name.
    const engine::Json written = engine::FieldTraits<core_test::Outer>::write(holder.settings);
    EXPECT_EQ(written, engine::Json::parse(R"({"name": "plain", "inner": {"speed": 5.0, "target": "Goal"}, "needs_name": false})"));
}

TEST(Records, AnEmptyReferenceInsideARecordNamesItsOwner) {
    testing_support::TestEngine e;
    auto& holder = build(e.get(), R"({"inner": {"speed": 2}})");
    try {
        // The arrow throws before position is called. The label gives the component and the
        // innermost field, without the records between them.
        holder.settings.inner.target->position();
        ADD_FAILURE() << "an empty reference was followed";
    } catch (const engine::MissingReference& err) {
        EXPECT_STREQ(err.what(), "missing reference: RecordHolder.target");
    }
}

struct Refused {
    const char* settings;
    const char* message;
};

class RefusedRecords : public ::testing::TestWithParam<Refused> {};

// Errors collect the field names on the way out, as in "inner: speed: expected a number". The
// FieldError thrown by validate must arrive as a SceneError too, the one type caught here.
TEST_P(RefusedRecords, NameTheFieldAtEveryDepth) {
    testing_support::TestEngine e;
    try {
        build(e.get(), GetParam().settings);
        ADD_FAILURE() << "accepted";
    } catch (const engine::SceneError& err) {
        EXPECT_NE(std::string(err.what()).find(GetParam().message), std::string::npos) << err.what();
    }
}

// The cases fail at different points: an unknown key, a wrong type one level down, a name that
// matches no object, a list where a record belongs, and a record whose fields are fine one by one
// but not together.
INSTANTIATE_TEST_SUITE_P(
    Core, RefusedRecords,
    ::testing::Values(Refused{R"({"colour": 1})", "RecordHolder.settings': unknown field 'colour'"},
                      Refused{R"({"inner": {"speed": "fast"}})", "RecordHolder.settings': inner: speed: expected a number"},
                      Refused{R"({"inner": {"target": "Nowhere"}})", "inner: target: no object 'Nowhere'"},
                      Refused{R"([1, 2])", "expected an object of fields"},
                      Refused{R"({"needs_name": true, "name": ""})", "a name is needed"}));

}  // namespace
