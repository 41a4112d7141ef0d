#pragma once
// The kinds of event the host reports, and the reward operations registered for them.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/ref.h"

namespace game {

enum class AndroidToolEnum : int32_t {
    None = 0,     // no event; its slot stays empty
    DeLock1 = 1,  // the rewarded unlock video
};

// "None", "DeLock1"; the number as text for anything else.
std::string to_string(AndroidToolEnum kind);

// A reward operation of a screen component. The registry outlives scenes while the screens do not,
// so the callback holds its target weakly: once the target is destroyed it runs nothing.
class AdCallBack {
public:
    AdCallBack() = default;

    // `operation` of `target`; two callbacks are the same when target and operation are.
    template <typename T>
        requires std::is_base_of_v<engine::Lifetime, T>
    AdCallBack(T* target, void (T::*operation)())
        : target_(target), life_(target->life_token()), key_(member_key(operation)),
          fn_([target, operation] { (target->*operation)(); }) {}

    // A named operation of `target`, for a lambda; identity is the target and the name.
    AdCallBack(const engine::Lifetime* target, std::string operation, std::function<void()> fn)
        : target_(target), life_(target->life_token()), key_(std::move(operation)), fn_(std::move(fn)) {}

    explicit operator bool() const { return static_cast<bool>(fn_); }
    // Runs the operation if its target still lives; false when it is gone and nothing ran.
    bool operator()() const;

    // Same target object and same operation.
    bool operator==(const AdCallBack& other) const;

private:
    template <typename M>
    static std::string member_key(M m) {
        std::string key = typeid(M).name();
        key.push_back(':');
        char bytes[sizeof(M)];
        std::memcpy(bytes, &m, sizeof(M));
        key.append(bytes, sizeof(M));
        return key;
    }

    const void* target_ = nullptr;
    std::weak_ptr<char> life_;
    std::string key_;
    std::function<void()> fn_;
};

}  // namespace game
