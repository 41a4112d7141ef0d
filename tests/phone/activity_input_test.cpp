// What the activity hands over between frames reaches the game one edge per frame, in order.
#include "phone/activity_input.h"

#include <gtest/gtest.h>

#include <thread>

using engine::Input;
using engine::Key;
using phone::ActivityInput;
using phone::TouchAction;
namespace keycode = phone::keycode;

namespace {

// One frame's start, as the engine does it: edges of the last frame go, then the device speaks.
void next_frame(Input& in, ActivityInput& queue) {
    // begin_frame has to come first: after apply it would wipe the edges apply has just delivered,
    // and a press or release would never show.
    in.begin_frame();
    queue.apply(in);
}

// touch takes the action as a plain number, so a code with no TouchAction, like the 7 tried below,
// can be passed too.
int action(TouchAction a) { return static_cast<int>(a); }

}  // namespace

TEST(ActivityInput, AQuickTapOfTheBackKeyIsSeenAsAPressThenARelease) {
    Input in;
    ActivityInput queue;
    ASSERT_TRUE(queue.key(keycode::kBack, true));
    ASSERT_TRUE(queue.key(keycode::kBack, false));
    ASSERT_TRUE(queue.key(keycode::kDpadUp, true));  // queued behind the release, so it waits too

    // This frame takes the press alone. The release would be a second edge of the same key, so
    // delivery stops there, and Up stays behind it to keep the order.
    next_frame(in, queue);
    EXPECT_TRUE(in.get_key_down(Key::Escape));
    EXPECT_FALSE(in.get_key(Key::Up));
    next_frame(in, queue);
    EXPECT_TRUE(in.get_key_up(Key::Escape));
    // The release and the press of Up share a frame because they are edges of different keys.
    EXPECT_TRUE(in.get_key_down(Key::Up));
    next_frame(in, queue);
    EXPECT_FALSE(in.get_key(Key::Escape));
    EXPECT_TRUE(in.get_key(Key::Up));
}

TEST(ActivityInput, KeyRepeatsAreNoNewPressesAndUnusedKeysAreLeftToTheSystem) {
    Input in;
    ActivityInput queue;
    for (int i = 0; i < 3; ++i) queue.key(keycode::kDpadLeft, true);  // Android repeats a held key
    next_frame(in, queue);
    EXPECT_TRUE(in.get_key_down(Key::Left));
    // Were each repeat an edge of its own, the second would arrive now and get_key_down would be
    // true again.
    next_frame(in, queue);
    EXPECT_TRUE(in.get_key(Key::Left));
    EXPECT_FALSE(in.get_key_down(Key::Left));

    // A false return tells the caller that the event was not taken.
    EXPECT_FALSE(queue.key(24, true)) << "volume up is the system's";
    EXPECT_FALSE(queue.touch(7, 0, 10, 10)) << "hover is not a touch";
    // Down is a known action, so it is the NaN coordinate alone that gets this one refused.
    EXPECT_FALSE(queue.touch(action(TouchAction::Down), 0, std::nanf(""), 10));
}

TEST(ActivityInput, FingersPressMoveAndLetGoAtTheirOwnPace) {
    Input in;
    ActivityInput queue;
    queue.touch(action(TouchAction::Down), 0, 100, 200);
    queue.touch(action(TouchAction::PointerDown), 1, 500, 200);
    queue.touch(action(TouchAction::Move), 0, 110, 205);
    queue.touch(action(TouchAction::PointerUp), 1, 500, 200);  // a tap of the second finger
    // Three of the four events fit in one frame: two presses of different fingers, and a move,
    // which is no edge and only updates finger 0 from (100, 200) to (110, 205).
    next_frame(in, queue);
    ASSERT_EQ(in.pointers().size(), 2u);
    EXPECT_TRUE(in.pointers()[0].pressed);
    EXPECT_EQ(in.pointers()[0].position, engine::Vec2(110, 205));
    EXPECT_TRUE(in.pointers()[1].pressed);
    EXPECT_FALSE(in.pointers()[1].released) << "its release waits for the next frame";

    next_frame(in, queue);
    // A finger stays in the list for the frame of its release, so the game can still read it.
    ASSERT_EQ(in.pointers().size(), 2u);
    EXPECT_TRUE(in.pointers()[0].down);
    EXPECT_TRUE(in.pointers()[1].released);
}

TEST(ActivityInput, ACancelledGestureLetsGoOffTheScreen) {
    Input in;
    ActivityInput queue;
    queue.touch(action(TouchAction::Down), 3, 640, 360);
    next_frame(in, queue);
    queue.touch(action(TouchAction::Cancel), 3, 640, 360);
    next_frame(in, queue);
    ASSERT_EQ(in.pointers().size(), 1u);
    EXPECT_TRUE(in.pointers()[0].released);
    // The cancel came with x = 640, so the negative x does not come from the event.
    EXPECT_LT(in.pointers()[0].position.x, 0) << "a button under it must not count a click";
}

TEST(ActivityInput, LosingFocusLetsGoOfWhatIsHeldAtTheNextFrameAndDropsWhatWasQueued) {
    Input in;
    ActivityInput queue;
    queue.key(keycode::kDpadUp, true);
    queue.touch(action(TouchAction::Down), 0, 50, 50);
    next_frame(in, queue);
    ASSERT_TRUE(in.get_key(Key::Up));

    queue.key(keycode::kSpace, true);
    // lose_focus only leaves word for the next apply; Input itself changes in next_frame, where
    // the held key and finger let go and the queued Space is dropped.
    queue.lose_focus();
    EXPECT_TRUE(in.get_key(Key::Up)) << "nothing changes between frames";
    next_frame(in, queue);
    EXPECT_TRUE(in.focus_lost());
    EXPECT_TRUE(in.get_key_up(Key::Up));
    EXPECT_FALSE(in.get_key(Key::Space));
    ASSERT_EQ(in.pointers().size(), 1u);
    EXPECT_TRUE(in.pointers()[0].released);
}

TEST(ActivityInput, TiltIsGravityInGAlongTheScreen) {
    Input in;
    ActivityInput queue;
    next_frame(in, queue);
    EXPECT_FALSE(in.has_accelerometer());
    // Lying flat, then the right edge lowered by 30 degrees: gravity pulls to the right.
    queue.tilt(0, 0, 9.80665f);
    next_frame(in, queue);
    EXPECT_TRUE(in.has_accelerometer());
    // The sensor reads +9.80665 lying flat; divided by 9.80665 and with the sign turned, that is
    // -1 g.
    EXPECT_NEAR(in.acceleration().z, -1.0f, 1e-6f);
    // sin 30° = 0.5 and cos 30° = 0.866; the x reading of -0.5 g turns into +0.5, to the right.
    queue.tilt(-9.80665f * 0.5f, 0, 9.80665f * 0.866f);
    next_frame(in, queue);
    EXPECT_NEAR(in.acceleration().x, 0.5f, 1e-6f);
    queue.tilt(std::nanf(""), 0, 0);
    next_frame(in, queue);
    EXPECT_NEAR(in.acceleration().x, 0.5f, 1e-6f) << "a broken reading keeps the last good one";
}

TEST(ActivityInput, TheUiThreadQueuesWhileTheGameTakes) {
    Input in;
    ActivityInput queue;
    std::thread ui([&] {
        for (int i = 0; i < 2000; ++i) {
            // Even i presses and odd i lets go, so 2000 events make 1000 taps.
            queue.touch(action(i % 2 ? TouchAction::Up : TouchAction::Down), 0, 10, 10);
            queue.tilt(0, 0, 9.8f);
        }
    });
    int presses = 0;
    for (int f = 0; f < 4000 && presses < 1000; ++f) {
        next_frame(in, queue);
        for (auto& p : in.pointers()) presses += p.pressed;
    }
    // The join must be reached on every path, as destroying a joinable thread ends the process; so
    // no ASSERT stands before it.
    ui.join();
    // The first loop may spend its frames on an empty queue. Now everything is queued, and 2000
    // frames are enough even at one event a frame.
    for (int f = 0; f < 2000 && presses < 1000; ++f) {
        next_frame(in, queue);
        for (auto& p : in.pointers()) presses += p.pressed;
    }
    EXPECT_EQ(presses, 1000) << "every tap is seen, one press a frame at most";
}
