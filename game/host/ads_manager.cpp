/*
 * Keeps a single ad manager alive across scenes. Whichever comes first, a manager's own awake or a
 * lookup through Instance, fills `_instance` and makes the object persistent.
 */
#include "game/host/ads_manager.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"

namespace game {

AdsManager* AdsManager::Instance() {
    if (!_instance) {
        if (auto* found = engine::Engine::current().find_object_of_type<AdsManager>()) {
            _instance.reset(found);
            found->object().set_persistent(true);
        }
    }
    return _instance.get();
}

void AdsManager::awake() {
    if (!_instance) {
        _instance.reset(this);
        object().set_persistent(true);
    } else if (_instance.get() != this) {
        // A later manager, such as one from a reloaded scene, removes its whole object. The
        // comparison spares a manager that Instance established before its awake ran.
        engine::Engine::current().destroy_immediate(object());
    }
}

void AdsManager::hideBanner() {
    if (bannerView) bannerView->Hide();
}

void adInitialize::awake() {
    engine::Engine::current().set_time_scale(1.0f);
    AdsManager::Instance();
}

ENGINE_REGISTER_COMPONENT(AdsManager) {
    type.field("bannerAdUnitId", &AdsManager::bannerAdUnitId).method("hideBanner", &AdsManager::hideBanner);
}

ENGINE_REGISTER_COMPONENT(adInitialize) {}

}  // namespace game
