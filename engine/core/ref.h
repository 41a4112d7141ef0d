#pragma once
// Weak handles between scene objects and components. A Ref reads as empty once its target is
// destroyed; following an empty one throws MissingReference, which the engine catches at the edge
// of every callback, logs, and moves on to the next callback.

#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

// Everything a Ref can point at carries a life token; the token dies with the target.
// The token is made on first use, so that the many objects nobody refers to cost no allocation.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) {}
    Lifetime& operator=(const Lifetime&) { return *this; }
    virtual ~Lifetime() = default;

    std::weak_ptr<char> life_token() const {
        if (!alive_) return {};
        if (!token_) token_ = std::make_shared<char>(0);
        return token_;
    }
    // Ends the target's life early (destroyed but not yet freed): its Refs read as empty from now on.
    void end_life() {
        alive_ = false;
        token_.reset();
    }
    bool alive() const { return alive_; }

private:
    mutable std::shared_ptr<char> token_;
    bool alive_ = true;
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : token_(other.token_), ptr_(other.ptr_), label_(other.label_) {}

    void reset(T* target = nullptr) {
        ptr_ = target;
        token_ = target ? static_cast<const Lifetime*>(target)->life_token() : std::weak_ptr<char>{};
    }

    // The name this handle is known by ("BikeControl.bikeSteer"), used in the missing-reference error.
    void set_label(std::string label) { label_ = std::move(label); }
    const std::string& label() const { return label_; }

    bool valid() const { return ptr_ && !token_.expired(); }
    explicit operator bool() const { return valid(); }

    // Null when empty, never throws: for optional references that are tested before use.
    T* get() const { return valid() ? ptr_ : nullptr; }

    T& operator*() const { return *checked(); }
    T* operator->() const { return checked(); }

    T* checked() const {
        if (!valid())
            throw MissingReference(label_.empty() ? std::string("missing reference")
                                                  : "missing reference: " + label_);
        return ptr_;
    }

    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }

private:
    template <typename U>
    friend class Ref;
    std::weak_ptr<char> token_;
    T* ptr_ = nullptr;
    std::string label_;
};

}  // namespace engine
