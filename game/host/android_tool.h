#pragma once
// The game's side of the host activity: rewarded videos and service pages through the persistent
// bridge object "AndroidObj", which also receives the host's reports; interstitials and any other
// host method through CallAndroidUtil; and GG, an interstitial request for a control in a scene.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/platform/host.h"
#include "game/host/ad_callback.h"

namespace game {

class AndroidTool final : public engine::Component {
    ENGINE_COMPONENT(AndroidTool)
public:
    // The bridge; set only by single(). A hand-placed AndroidTool is not the bridge.
    static inline engine::Ref<AndroidTool> _single;
    static inline const std::string objName = "AndroidObj";    // the host addresses reports here
    static inline const std::string gameVideo1 = "GameVideo1";  // host method: rewarded video
    static inline const std::string gameVideo2 = "ChaPing";     // host method: interstitial

    // The bridge, made on first use on a persistent object named "AndroidObj".
    static AndroidTool& single();

    // One slot a kind; each holds one callback or nothing.
    std::map<AndroidToolEnum, AdCallBack> actions;

    // Registers `callback` for `kind` (replacing the slot) and asks the host for the video.
    void CallAdEvent(AndroidToolEnum kind, AdCallBack callback);
    void Ad1Func(AndroidToolEnum kind);
    void Ad2Func();
    void KeFu();
    void MoreGame();
    void Hide();
    void QuitGame();
    // The host's report that a reward was earned: the kind's number as text. A report keeps the
    // registration, so each report runs the callback again. Throws when nothing can run.
    void AdSuccessCallBack(const std::string& message);
    // Empties the slot of `kind` if it holds `callback`.
    void RemoveEvent(AndroidToolEnum kind, const AdCallBack& callback);

    void awake() override;

private:
    void call_host(const std::string& method, const std::vector<std::string>& args = {});
    // Logs `text`, then calls the host's no-argument `method`.
    void say_and_call(const std::string& text, const std::string& method);

    // The host's player class and its running activity, held for the bridge's lifetime.
    std::unique_ptr<engine::HostActivity> jo;
};

// Calls any method of the host activity, taking fresh handles for every call and keeping nothing.
class CallAndroidUtil {
public:
    static CallAndroidUtil& GetInstance();

    // A failing host call throws engine::HostError, after both handles are released.
    void CallAndroid(const std::string& methodName, const std::vector<std::string>& args = {});
};

// An interstitial request for a control bound in a scene.
class GG final : public engine::Component {
    ENGINE_COMPONENT(GG)
public:
    void gg();
};

}  // namespace game
