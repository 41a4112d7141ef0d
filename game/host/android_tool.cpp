/*
 * Carries requests from the game to the Android host and brings ad results back. CallAdEvent files
 * a callback under its event kind and sends the kind's number to the host; the host answers
 * through AdSuccessCallBack with that number as text, which finds the callback and runs it. The
 * remaining AndroidTool calls only log and forward a method name. CallAndroidUtil is a second
 * route that calls the host directly, without the activity AndroidTool holds.
 */
#include "game/host/android_tool.h"

#include <charconv>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"

namespace game {

std::string to_string(AndroidToolEnum kind) {
    switch (kind) {
        case AndroidToolEnum::None: return "None";
        case AndroidToolEnum::DeLock1: return "DeLock1";
    }
    // Reached for numbers cast to the enum that have no name: 7 becomes "7".
    return std::to_string(static_cast<int32_t>(kind));
}

bool AdCallBack::operator()() const {
    // Checked before the call because the stored lambda holds a plain pointer to its target. False
    // covers both an empty callback and a destroyed target.
    if (!fn_ || life_.expired()) return false;
    fn_();
    return true;
}

// Neither token ordering before the other means they share one control block, and this comparison
// still works after the target has expired.
bool AdCallBack::operator==(const AdCallBack& other) const {
    // The life tokens tell a target from a later object at the same address.
    const bool same_life = !life_.owner_before(other.life_) && !other.life_.owner_before(life_);
    return target_ == other.target_ && same_life && key_ == other.key_;
}

// --- AndroidTool ---------------------------------------------------------------------------------

AndroidTool& AndroidTool::single() {
    // The reference is empty once its component is destroyed, so the next caller builds a fresh
    // tool.
    if (AndroidTool* live = _single.get()) return *live;
    auto& obj = engine::Engine::current().create_object(objName);
    auto& tool = obj.add_component<AndroidTool>();
    _single.reset(&tool);
    // Must outlive scene changes, because `actions` holds callbacks for ads still being shown.
    obj.set_persistent(true);
    return tool;
}

void AndroidTool::awake() {
    actions.clear();
    // Every known kind gets an empty slot, which lets AdSuccessCallBack tell an unknown kind from
    // a known one with nothing registered.
    for (AndroidToolEnum kind : {AndroidToolEnum::None, AndroidToolEnum::DeLock1}) actions[kind] = AdCallBack();
    try {
        jo = engine::Host::current().open_activity();
    } catch (const engine::HostError& e) {
        // Startup goes on without an activity; the failure surfaces later, when call_host finds
        // `jo` empty and throws.
        engine::log::error(std::string("AndroidTool: no host activity: ") + e.what());
    }
}

void AndroidTool::call_host(const std::string& method, const std::vector<std::string>& args) {
    if (!jo) throw engine::HostError("no host activity for " + engine::describe_host_call(method, args));
    jo->call(method, args);
}

void AndroidTool::CallAdEvent(AndroidToolEnum kind, AdCallBack callback) {
    // Stored before the host is asked, so an early report already finds it. It replaces any
    // earlier callback of this kind and stays registered if the host call throws.
    actions[kind] = std::move(callback);
    Ad1Func(kind);
}

void AndroidTool::Ad1Func(AndroidToolEnum kind) {
    engine::log::debug("视频广告" + to_string(kind));
    call_host(gameVideo1, {std::to_string(static_cast<int32_t>(kind))});
}

void AndroidTool::say_and_call(const std::string& text, const std::string& method) {
    // Logged first, so the attempt is on record even if the host call throws.
    engine::log::debug(text);
    call_host(method);
}

void AndroidTool::Ad2Func() { say_and_call("插屏广告", gameVideo2); }
void AndroidTool::KeFu() { say_and_call("Kefu", "KeFu"); }
void AndroidTool::MoreGame() { say_and_call("MoreGame", "MoreGame"); }
void AndroidTool::Hide() { say_and_call("Hide", "Hide"); }
void AndroidTool::QuitGame() { say_and_call("QuitGame", "QuitGame"); }

namespace {
// A decimal 32-bit number with optional surrounding blanks and sign, as the host writes it.
bool parse_int32(std::string_view text, int32_t* out) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // std::from_chars accepts a minus sign but not a plus, so the plus is removed by hand: " +1 "
    // reads as 1.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), *out);
    // The whole text must be used up and fit 32 bits: "1x" and "3000000000" both fail.
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}
}  // namespace

// Each bad report has its own exception: "abc" is not a number, "5" has no slot, and "0" finds the
// slot of None, which is empty unless a callback was registered there. "1" runs the DeLock1
// callback. The slot is not cleared afterwards, so a further report runs it again.
void AndroidTool::AdSuccessCallBack(const std::string& message) {
    int32_t n = 0;
    if (!parse_int32(message, &n))
        throw std::invalid_argument("AdSuccessCallBack: '" + engine::log::excerpt(message) + "' is not a number");
    const auto kind = static_cast<AndroidToolEnum>(n);
    auto slot = actions.find(kind);
    if (slot == actions.end()) throw std::out_of_range("AdSuccessCallBack: no event kind " + std::to_string(n));
    if (!slot->second) throw std::runtime_error("此委托没有数据" + to_string(kind));
    // Copied: the callback may register a new one for the same kind.
    AdCallBack callback = slot->second;
    if (!callback()) engine::log::warning("AdSuccessCallBack: the reward target for " + to_string(kind) + " is gone");
}

// Empties the slot only if it still holds this same callback, so a late removal cannot drop a
// newer registration. The slot itself remains, which keeps the kind known.
void AndroidTool::RemoveEvent(AndroidToolEnum kind, const AdCallBack& callback) {
    AdCallBack held = actions[kind];
    if (held && held == callback) held = AdCallBack();
    actions[kind] = held;
}

ENGINE_REGISTER_COMPONENT(AndroidTool) {
    type.method("Ad2Func", &AndroidTool::Ad2Func)
        .method("KeFu", &AndroidTool::KeFu)
        .method("MoreGame", &AndroidTool::MoreGame)
        .method("Hide", &AndroidTool::Hide)
        .method("QuitGame", &AndroidTool::QuitGame)
        .method("AdSuccessCallBack", &AndroidTool::AdSuccessCallBack);
}

// --- CallAndroidUtil -----------------------------------------------------------------------------

namespace {
// Held in a function-local static, so it is set up on first use and does not depend on the order
// in which other globals are initialised.
std::shared_ptr<CallAndroidUtil>& shared_util() {
    static std::shared_ptr<CallAndroidUtil> util;
    return util;
}
}  // namespace

CallAndroidUtil& CallAndroidUtil::GetInstance() {
    auto& util = shared_util();
    if (!util) util = std::make_shared<CallAndroidUtil>();
    return *util;
}

void CallAndroidUtil::CallAndroid(const std::string& methodName, const std::vector<std::string>& args) {
    engine::Host::current().call(methodName, args);
}

// --- GG ------------------------------------------------------------------------------------------

void GG::gg() {
    CallAndroidUtil::GetInstance().CallAndroid("chaping");
    engine::log::debug("111");
}

ENGINE_REGISTER_COMPONENT(GG) { type.method("gg", &GG::gg); }

}  // namespace game
