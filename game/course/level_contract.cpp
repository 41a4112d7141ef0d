#include "game/course/level_contract.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/widgets.h"
#include "game/common/scene_contract.h"
#include "game/kits/car_controller.h"
#include "game/level/checkpoint.h"
#include "game/level/game_manager.h"
#include "game/level/timer.h"
#include "game/props/vehicle_camera_config.h"
#include "game/sound/play_sound.h"
#include "game/vehicle/bike_control.h"

namespace game {

namespace {

using engine::SceneObject;
using engine::Vec3;

constexpr size_t kVehicles = 10;

std::string path_of(const SceneObject& o) {
    std::string p = o.name();
    for (auto* t = o.transform().parent(); t; t = t->parent()) p = t->object().name() + "/" + p;
    return p;
}

struct Box {
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    void add(Vec3 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    bool empty() const { return lo.x > hi.x; }
};

// A collider's world bounds from its fields: the scene is checked before any physics runs.
Box world_bounds(const engine::Collider& c) {
    Box local;
    auto extent = [&](Vec3 half) {
        local.add(c.center - half);
        local.add(c.center + half);
    };
    if (auto* b = dynamic_cast<const engine::BoxCollider*>(&c)) {
        extent(b->size / 2.0f);
    } else if (auto* s = dynamic_cast<const engine::SphereCollider*>(&c)) {
        extent(Vec3(s->radius));
    } else if (auto* m = dynamic_cast<const engine::MeshCollider*>(&c)) {
        if (m->vertices.empty()) extent(Vec3(0.5f));  // a unit primitive
        for (auto& v : m->vertices) local.add(v);
    } else {
        float r = 0.5f, h = 2;
        int axis = 1;
        if (auto* cap = dynamic_cast<const engine::CapsuleCollider*>(&c)) r = cap->radius, h = cap->height, axis = cap->direction;
        if (auto* cyl = dynamic_cast<const engine::CylinderCollider*>(&c)) r = cyl->radius, h = cyl->height, axis = cyl->direction;
        Vec3 half(r);
        half[std::clamp(axis, 0, 2)] = std::max(r, h / 2);
        extent(half);
    }
    Box world;
    const engine::Transform& t = c.transform();
    for (int i = 0; i < 8; ++i)
        world.add(t.transform_point({i & 1 ? local.hi.x : local.lo.x, i & 2 ? local.hi.y : local.lo.y,
                                     i & 4 ? local.hi.z : local.lo.z}));
    return world;
}

class Checker {
public:
    Checker(std::string file, const std::vector<SceneObject*>& objects) : file_(std::move(file)), objects_(objects) {}

    std::vector<ContractFault> faults;

    void fault(const std::string& object, const std::string& field, const std::string& message) {
        faults.push_back({file_, object, field, message});
    }

    SceneObject* named(const std::string& name) const {
        for (auto* o : objects_)
            if (!o->transform().parent() && o->name() == name) return o;
        for (auto* o : objects_)
            if (o->name() == name) return o;
        return nullptr;
    }
    std::vector<SceneObject*> tagged(const std::string& tag) const {
        std::vector<SceneObject*> out;
        for (auto* o : objects_)
            if (o->tag() == tag) out.push_back(o);
        return out;
    }
    template <typename T>
    std::vector<T*> all() const {
        std::vector<T*> out;
        for (auto* o : objects_)
            for (auto* c : o->get_components<T>()) out.push_back(c);
        return out;
    }

    void name(const std::string& scene) {
        if (contract::level_number(scene.c_str()) == 0) fault("", "name", "a level scene is named Level1 to Level12, not '" + scene + "'");
    }

    void controller() {
        SceneObject* o = named(contract::kGameManagerObject);
        auto* gm = o ? o->get_component<Game_Manager>() : nullptr;
        if (!gm) {
            fault(contract::kGameManagerObject, "Game_Manager", "no object 'Game_Manager' with the level controller");
            return;
        }
        const std::string at = path_of(*o);
        auto need = [&](bool set, const char* field) {
            if (!set) fault(at, std::string("Game_Manager.") + field, "not set; the level needs it");
        };
        need(gm->gamePlayDialogue.valid(), "gamePlayDialogue");
        need(gm->pauseDialogue.valid(), "pauseDialogue");
        need(gm->completeDialogue.valid(), "completeDialogue");
        need(gm->failedDialogue.valid(), "failedDialogue");
        need(gm->watchVideo_Button.valid(), "watchVideo_Button");
        need(gm->button_bg_image.valid(), "button_bg_image");
        need(gm->control_switch_Button.valid(), "control_switch_Button");
        need(gm->loading_text.valid(), "loading_text");
        need(gm->loading_text_repo.valid(), "loading_text_repo");
        need(!gm->menuLevelName.empty(), "menuLevelName");
        if (gm->control_switch_sprites.size() < 3)
            fault(at, "Game_Manager.control_switch_sprites", "needs the three steering-mode icons");
        if (gm->all_vehicles.size() != kVehicles)
            fault(at, "Game_Manager.all_vehicles",
                  "holds " + std::to_string(gm->all_vehicles.size()) + " vehicles; the store sells " +
                      std::to_string(kVehicles));
        for (size_t i = 0; i < gm->all_vehicles.size(); ++i) {
            SceneObject* v = gm->all_vehicles[i].get();
            if (!v) {
                fault(at, "Game_Manager.all_vehicles[" + std::to_string(i) + "]", "empty: store vehicle " + std::to_string(i) + " has no bike");
                continue;
            }
            vehicle(*v);
        }
    }

    void vehicle(SceneObject& v) {
        const std::string at = path_of(v);
        if (v.tag() != contract::kPlayerTag) fault(at, "tag", "a vehicle is tagged \"Player\", not \"" + v.tag() + "\"");
        if (!v.get_component<BikeControl>()) fault(at, "BikeControl", "the vehicle has no bike");
        if (!v.get_component<CarController>()) fault(at, "CarController", "the vehicle has no car component (steering modes, revive)");
        auto* cameras = v.get_component<VehicleCameraConfig>();
        if (!cameras)
            fault(at, "VehicleCameraConfig", "the vehicle has no camera set");
        else if (cameras->all_cameras.size() < 4 ||
                 std::any_of(cameras->all_cameras.begin(), cameras->all_cameras.begin() + std::min<size_t>(4, cameras->all_cameras.size()),
                             [](auto& c) { return !c.valid(); }))
            fault(at, "VehicleCameraConfig.all_cameras", "needs four cameras to cycle through");
        bool has_collider = false;
        std::function<void(SceneObject&)> find = [&](SceneObject& o) {
            if (o.tag() == contract::kPlayerColliderTag && o.get_component<engine::Collider>()) has_collider = true;
            for (auto* c : o.transform().children()) find(c->object());
        };
        find(v);
        if (!has_collider)
            fault(at, "PlayerCollider", "no collider tagged \"PlayerCollider\" on the vehicle: checkpoints would not see it");
    }

    void start() {
        if (!named(contract::kStartCheckPointObject)) fault(contract::kStartCheckPointObject, "", "no object 'StartCheckPoint': the bike has nowhere to start");
    }

    void sound() {
        if (all<PlaySound>().empty()) fault("", "PlaySound", "no sound manager (PlaySound) in the scene");
    }

    void finish() {
        for (auto* o : tagged(contract::kLevelFinishTag))
            if (o->get_component<engine::Collider>()) return;
        fault("", "LevelFinish", "nothing tagged \"LevelFinish\" with a collider: the level cannot be finished");
    }

    void bounds() {
        std::vector<Box> floors;
        std::string floor_name;
        for (auto* o : tagged(contract::kWorldBoundsTag))
            for (auto* c : o->get_components<engine::Collider>()) {
                floors.push_back(world_bounds(*c));
                if (floor_name.empty()) floor_name = path_of(*o);
            }
        if (floors.empty()) {
            fault(contract::kWorldBoundsTag, "", "nothing tagged \"WorldBounds\" with a collider: a fall would never end");
            return;
        }
        std::vector<const SceneObject*> vehicles;
        for (auto* o : tagged(contract::kPlayerTag)) vehicles.push_back(o);
        auto on_vehicle = [&](const SceneObject& o) {
            for (const engine::Transform* t = &o.transform(); t; t = t->parent())
                if (std::find(vehicles.begin(), vehicles.end(), &t->object()) != vehicles.end()) return true;
            return false;
        };
        for (auto* c : all<engine::Collider>()) {
            const SceneObject& o = c->object();
            if (c->is_trigger || o.tag() == contract::kWorldBoundsTag || on_vehicle(o)) continue;
            const Box b = world_bounds(*c);
            const Vec3 mid = (b.lo + b.hi) * 0.5f;
            const Vec3 probes[] = {{b.lo.x, 0, b.lo.z}, {b.hi.x, 0, b.lo.z}, {b.lo.x, 0, b.hi.z}, {b.hi.x, 0, b.hi.z}, mid};
            for (const Vec3& p : probes) {
                const bool under = std::any_of(floors.begin(), floors.end(), [&](const Box& f) {
                    return p.x >= f.lo.x - 1e-3f && p.x <= f.hi.x + 1e-3f && p.z >= f.lo.z - 1e-3f && p.z <= f.hi.z + 1e-3f &&
                           f.hi.y <= b.lo.y + 1e-3f;
                });
                if (!under) {
                    fault(floor_name, "WorldBounds",
                          "does not lie under '" + path_of(o) + "' (a bike falling there would never be caught)");
                    return;
                }
            }
        }
    }

    void checkpoints() {
        for (auto* cp : all<checkpoint>()) {
            const std::string at = path_of(cp->object());
            if (!cp->near_Checkpoint.valid()) fault(at, "checkpoint.near_Checkpoint", "no marker to put the bike back at");
            auto* trigger = cp->object().get_component<engine::Collider>();
            if (!trigger)
                fault(at, "checkpoint", "a checkpoint needs a trigger collider on its object");
            else if (!trigger->is_trigger)
                fault(at, std::string(trigger->type_name()) + ".is_trigger", "a checkpoint's collider must be a trigger");
        }
    }

    void clock() {
        auto clocks = all<Timer>();
        if (clocks.empty()) return;
        SceneObject* label = named(contract::kTimerTextObject);
        if (!label || !label->get_component<engine::Text>())
            fault(path_of(clocks.front()->object()), "Timer", "a timed level needs an object 'timer_text' with a Text to show its clock");
    }

private:
    std::string file_;
    const std::vector<SceneObject*>& objects_;
};

std::vector<ContractFault> check_built(engine::Engine& engine, const std::string& name, const std::string& file,
                                       const std::function<std::vector<SceneObject*>(engine::SceneLoader&)>& build) {
    std::vector<SceneObject*> objects;
    engine::SceneLoader loader(engine);
    try {
        objects = build(loader);
    } catch (const engine::SceneError& e) {
        return {{file, "", "", std::string("does not load: ") + e.what()}};
    }
    Checker c(file, objects);
    c.name(name);
    c.controller();
    c.start();
    c.sound();
    c.finish();
    c.bounds();
    c.checkpoints();
    c.clock();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) engine.discard_detached(**it);
    return std::move(c.faults);
}

}  // namespace

std::string ContractFault::text() const {
    std::string s = file;
    if (!object.empty()) s += ": object '" + object + "'";
    if (!field.empty()) s += ": field '" + field + "'";
    return s + ": " + message;
}

std::vector<ContractFault> check_level_scene(engine::Engine& engine, const std::string& name) {
    const std::string label = "content/scenes/" + name + ".json";
    if (!engine::is_plain_content_name(name)) return {{label, "", "", "'" + name + "' is not a plain scene name"}};
    auto file = engine.find_content(std::filesystem::path("scenes") / (name + ".json"));
    if (!file) return {{label, "", "", "no such scene"}};
    return check_built(engine, name, file->string(), [&](engine::SceneLoader& l) { return l.build_file(*file); });
}

std::vector<ContractFault> check_level_json(engine::Engine& engine, const engine::Json& doc, const std::string& name,
                                            const std::string& file_label) {
    return check_built(engine, name, file_label, [&](engine::SceneLoader& l) { return l.build_json(doc, file_label); });
}

}  // namespace game
