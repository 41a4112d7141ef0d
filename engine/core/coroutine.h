#pragma once
// Timed sequences as C++20 coroutines. A sequence is a member function returning Task that waits with
//   co_await next_frame();        // resumes on the next frame, whatever the time scale
//   co_await wait_seconds(1.5f);  // resumes after 1.5 s of scaled time
// and is started by name with Component::start_sequence. The engine resumes waiting sequences once
// per frame, after the updates.
//
// Keep sequences non-static member functions (of a component, or of a function object): clang cannot
// build a free or static coroutine function when both its function sanitizer and the fuzzer's coverage
// instrument it ("Cannot represent a difference across sections"), and the fuzz build has both.

#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

enum class WaitKind { NextFrame, ScaledSeconds, UnscaledSeconds };

struct WaitState {
    WaitKind kind = WaitKind::NextFrame;
    double until = 0;      // time to reach for the seconds waits
    long long frame = -1;  // frame on which the sequence went to sleep; it never resumes in that frame
};

class Task {
public:
    struct promise_type {
        WaitState wait;
        std::exception_ptr error;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { destroy(); }

    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// The clock the awaitables read; set by the running engine.
struct SequenceClock {
    static long long frame();
    static double scaled_time();
    static double unscaled_time();
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept {
        h.promise().wait = {WaitKind::NextFrame, 0, SequenceClock::frame()};
    }
    void await_resume() const noexcept {}
};

struct WaitSeconds {
    float seconds;
    bool unscaled = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept {
        if (unscaled)
            h.promise().wait = {WaitKind::UnscaledSeconds, SequenceClock::unscaled_time() + seconds,
                                SequenceClock::frame()};
        else
            h.promise().wait = {WaitKind::ScaledSeconds, SequenceClock::scaled_time() + seconds,
                                SequenceClock::frame()};
    }
    void await_resume() const noexcept {}
};

inline NextFrame next_frame() { return {}; }
inline WaitSeconds wait_seconds(float s) { return {s, false}; }
inline WaitSeconds wait_seconds_unscaled(float s) { return {s, true}; }

}  // namespace engine
