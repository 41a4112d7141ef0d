// Frame-exact timing: zero-second waits, counters, delayed calls and fixed steps.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "probe.h"
#include "support/test_engine.h"

namespace {

using core_test::Probe;

// Adds `step` per frame from 0 and stops when the sum reaches `limit`; records the frame it ended.
class Counter final : public engine::Component {
public:
    const char* type_name() const override { return "Counter"; }
    long long ended_at = -1;
    int resumes = 0;
    engine::Task count(float step, float limit) {
        float counter = 0;
        // Each pass adds first and waits a frame after, so a sequence that needs n additions ends
        // n frames after it was started.
        while (counter < limit) {
            counter += step;
            co_await engine::next_frame();
            ++resumes;
        }
        ended_at = engine::Engine::current().frame_count();
    }
    engine::Task forever() {
        for (;;) {
            co_await engine::next_frame();
            ++resumes;
        }
    }
    engine::Task one_second() {
        co_await engine::wait_seconds(1.0f);
        ended_at = engine::Engine::current().frame_count();
    }
};

struct CounterCase {
    float step, limit, time_scale;
    long long frames_after_start;
};

class SequenceCounters : public ::testing::TestWithParam<CounterCase> {};

TEST_P(SequenceCounters, EndOnTheExpectedFrameWhateverTheTimeScale) {
    const auto c = GetParam();
    testing_support::TestEngine e;
    auto& counter = e->create_object("C").add_component<Counter>();
    e.frames(1);
    e->set_time_scale(c.time_scale);
    const long long start = e->frame_count();
    counter.start_sequence("timeScale", counter.count(c.step, c.limit));
    e.frames(200);
    EXPECT_EQ(counter.ended_at - start, c.frames_after_start);
}

// 50 additions of 0.4f and 100 of 0.01f would reach the limit exactly, but the rounded float sums
// stop just short of it, so one more addition and one more frame are needed: 51 and 101. The first
// three cases differ only in time scale and must end alike.
INSTANTIATE_TEST_SUITE_P(Core, SequenceCounters,
                         ::testing::Values(CounterCase{0.4f, 20.0f, 1.0f, 51}, CounterCase{0.4f, 20.0f, 0.0f, 51},
                                           CounterCase{0.4f, 20.0f, 0.2f, 51}, CounterCase{0.01f, 1.0f, 1.0f, 101}));

TEST(Sequences, ZeroSecondWaitResumesOncePerFrameEvenAtTimeScaleZero) {
    testing_support::TestEngine e;
    auto& c = e->create_object("C").add_component<Counter>();
    e->set_time_scale(0);
    c.start_sequence("tick", c.forever());
    // The start runs the body up to its first wait, so ten frames give ten resumes and not nine.
    e.frames(10, 0.05f);
    EXPECT_EQ(c.resumes, 10);
}

TEST(Sequences, StoppingANameOrAllTouchesOnlyThatComponent) {
    testing_support::TestEngine e;
    auto& a = e->create_object("A").add_component<Counter>();
    auto& b = e->create_object("B").add_component<Counter>();
    a.start_sequence("x", a.forever());
    a.start_sequence("x", a.forever());
    a.start_sequence("y", a.forever());
    b.start_sequence("x", b.forever());
    e.frames(1);
    EXPECT_EQ(a.resumes, 3);
    EXPECT_EQ(a.running_sequences("x"), 2);
    // Starting a second sequence under a used name added to the first instead of replacing it, and
    // this ends both. That leaves y alone: 3 + 1 = 4.
    a.stop_sequence("x");
    e.frames(1);
    EXPECT_EQ(a.resumes, 4);
    EXPECT_EQ(b.resumes, 2);
    a.stop_all_sequences();
    e.frames(1);
    EXPECT_EQ(a.resumes, 4);
    EXPECT_EQ(b.resumes, 3);
}

TEST(Sequences, WaitSecondsUsesScaledTime) {
    testing_support::TestEngine e;
    auto& c = e->create_object("C").add_component<Counter>();
    e->set_time_scale(0.5f);
    const long long start = e->frame_count();
    c.start_sequence("w", c.one_second());
    e.frames(200, 0.02f);  // 0.01 s of game time a frame: due after 100 frames
    // At half speed the 200 frames are 2 s of game time. Were the wait on unscaled time, it would
    // end after 50 frames.
    EXPECT_EQ(c.ended_at - start, 100);
}

TEST(DelayedCalls, RunOnScaledTimeNeverAtZeroAndSurviveStoppedSequences) {
    testing_support::TestEngine e;
    auto& c = e->create_object("C").add_component<Counter>();
    int runs = 0;
    long long at = 0;
    c.invoke("later", 0.5f, [&] {
        ++runs;
        at = e->frame_count();
    });
    // Delayed calls are kept apart from sequences, so this leaves the call pending.
    c.stop_all_sequences();
    e->set_time_scale(0);
    e.frames(100, 0.05f);
    EXPECT_EQ(runs, 0);
    e->set_time_scale(1);
    e.frames(9, 0.05f);
    EXPECT_EQ(runs, 0);
    e.frames(1, 0.05f);
    EXPECT_EQ(runs, 1);
    // The 100 frames at scale 0 bring the call no nearer; it then takes ten of 0.05 s to reach 0.5
    // s. The frame count goes on at scale 0, so it reads 110.
    EXPECT_EQ(at, 110);
}

TEST(DelayedCalls, CancelledByNameAndDroppedWithTheirComponentAndScene) {
    testing_support::TestEngine e;
    auto& a = e->create_object("A").add_component<Counter>();
    auto& b = e->create_object("B").add_component<Counter>();
    int runs = 0;
    // Each call adds a different amount, so the total shows which ones ran: 1 means this one
    // alone, and once.
    a.invoke("keep", 0.1f, [&] { ++runs; });
    a.invoke("drop", 0.1f, [&] { runs += 100; });
    b.invoke("gone", 0.1f, [&] { runs += 1000; });
    a.cancel_invoke("drop");
    EXPECT_TRUE(a.is_invoking("keep"));
    EXPECT_FALSE(a.is_invoking("drop"));
    e->destroy(b.object());
    e.frames(20);
    EXPECT_EQ(runs, 1);
    a.invoke("scene", 0.1f, [&] { runs += 10000; });
    e->reset_scene("Other");
    e.frames(20);
    EXPECT_EQ(runs, 1);
}

struct StepCase {
    float time_scale;
    float frame_time;
    int expected_per_second;
};

class FixedSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedSteps, FiftyPerSecondOfGameTime) {
    const auto c = GetParam();
    testing_support::TestEngine e;
    auto& p = e->create_object("P").add_component<Probe>();
    e->set_time_scale(c.time_scale);
    // As many frames as make one real second: 60, 30 or 144.
    const int frames = static_cast<int>(std::lround(1.0f / c.frame_time));
    e.frames(frames, c.frame_time);
    // A step is 0.02 s of game time, so scale 0.2 gives 10 in a real second. One either way is
    // allowed, since rounding can put the last step on either side of the end.
    EXPECT_NEAR(p.fixed_updates, c.expected_per_second, 1);
}

INSTANTIATE_TEST_SUITE_P(Core, FixedSteps,
                         ::testing::Values(StepCase{1, 1 / 60.0f, 50}, StepCase{1, 1 / 30.0f, 50},
                                           StepCase{1, 1 / 144.0f, 50}, StepCase{0.2f, 1 / 60.0f, 10},
                                           StepCase{0, 1 / 60.0f, 0}));

TEST(FrameTime, IsCappedAtAThirdOfASecond) {
    testing_support::TestEngine e;
    auto& p = e->create_object("P").add_component<Probe>();
    e.frames(1, 5.0f);
    EXPECT_FLOAT_EQ(e->unscaled_delta_time(), 1.0f / 3.0f);
    // Of the 5 s frame a third of a second is kept, and 0.333 / 0.02 is 16.7, so 16 whole steps
    // fit.
    EXPECT_NEAR(p.fixed_updates, 16, 1);
}

}  // namespace
