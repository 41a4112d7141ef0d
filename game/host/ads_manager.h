#pragma once
// The persistent owner of the game's banner, and the scene step that restores normal speed and
// establishes it. No ad network is set up here: every ad the player sees comes from the host, so
// the banner stays empty and hiding it does nothing.

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// A banner slot on screen. Nothing in the game creates one yet.
class BannerView {
public:
    void Hide() { visible_ = false; }
    bool visible() const { return visible_; }

private:
    bool visible_ = true;
};

class AdsManager final : public engine::Component {
    ENGINE_COMPONENT(AdsManager)
public:
    static inline engine::Ref<AdsManager> _instance;
    // The live ad manager; the first one found in the loaded scene when none is established yet.
    // nullptr when there is none anywhere.
    static AdsManager* Instance();

    // Ad unit identifiers are settings from the scene; they are never written to the log.
    std::string bannerAdUnitId;

    std::unique_ptr<BannerView> bannerView;  // empty for the whole run

    // Hides the banner if there is one; never interrupts the caller.
    void hideBanner();

    void awake() override;
};

// When its scene starts: normal game speed, and the scene's ad manager becomes the live one.
class adInitialize final : public engine::Component {
    ENGINE_COMPONENT(adInitialize)
public:
    void awake() override;
};

}  // namespace game
