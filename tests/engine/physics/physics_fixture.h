#pragma once
// Small worlds built in code: an engine with the physics world, a ground plate and helpers that
// add bodies, and a recorder of contact callbacks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "support/test_engine.h"

namespace physics_test {

using namespace engine;

class PhysicsTest : public ::testing::Test {
protected:
    testing_support::TestEngine e;
    PhysicsWorld* world = nullptr;

    void SetUp() override {
        world = static_cast<PhysicsWorld*>(&e->add_subsystem(std::make_unique<PhysicsWorld>(*e)));
    }

    // Fixed steps at 50 per second: one frame of 0.02 s is one step.
    void steps(int n) { e.frames(n, 0.02f); }

    SceneObject& ground(const Vec3& size = {40, 1, 40}, const std::string& tag = "street") {
        SceneObject& g = e->create_object("Ground");
        g.set_tag(tag);
        g.transform().set_position({0, -size.y / 2, 0});
        g.add_component<BoxCollider>().size = size;
        return g;
    }

    RigidBody& box_body(const std::string& name, const Vec3& pos, const Vec3& size = {1, 1, 1}, float mass = 1) {
        SceneObject& o = e->create_object(name);
        o.transform().set_position(pos);
        o.add_component<BoxCollider>().size = size;
        auto& rb = o.add_component<RigidBody>();
        rb.mass = mass;
        return rb;
    }
};

// Writes down every contact callback its object receives, in order.
class Recorder final : public Component {
public:
    const char* type_name() const override { return "Recorder"; }
    std::vector<std::string> log;
    std::vector<Collision> collisions;
    void on_collision_enter(const Collision& c) override { add("collision enter", c); }
    void on_collision_stay(const Collision& c) override { add("collision stay", c); }
    void on_collision_exit(const Collision& c) override { add("collision exit", c); }
    void on_trigger_enter(Collider& c) override { log.push_back("trigger enter " + c.object().name()); }
    void on_trigger_stay(Collider& c) override { log.push_back("trigger stay " + c.object().name()); }
    void on_trigger_exit(Collider& c) override { log.push_back("trigger exit " + c.object().name()); }
    int count(const std::string& line) const {
        int n = 0;
        for (auto& l : log) n += l == line;
        return n;
    }

private:
    void add(const std::string& what, const Collision& c) {
        log.push_back(what + " " + c.other_name() + " " + c.other_tag());
        collisions.push_back(c);
    }
};

}  // namespace physics_test
