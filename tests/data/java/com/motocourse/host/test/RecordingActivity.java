package com.motocourse.host.test;

import com.motocourse.host.MotoCoursePlayer;
import java.util.ArrayList;
import java.util.List;

/**
 * A host activity for tests: it keeps the contract's methods, records every call with its argument
 * types and texts, and sends reports back the way a real activity's ad callbacks do, from a thread of
 * their own.
 */
public final class RecordingActivity {
    private static final List<String> calls = new ArrayList<>();

    private static synchronized void record(String call) {
        calls.add(call);
    }

    /** Makes a fresh activity the player's current one. */
    public static void install() {
        synchronized (RecordingActivity.class) {
            calls.clear();
        }
        MotoCoursePlayer.currentActivity = new RecordingActivity();
    }

    /** Leaves the player without an activity. */
    public static void uninstall() {
        MotoCoursePlayer.currentActivity = null;
    }

    /** Every call since the last take, one a line. */
    public static synchronized String takeCalls() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }

    /** Sends a report from a new thread and waits until it has been handed over. */
    public static void reportFromThread(String object, String method, String arg) throws InterruptedException {
        Thread t = new Thread(() -> MotoCoursePlayer.sendMessage(object, method, arg), "host-report");
        t.start();
        t.join();
    }

    public void chaping() { record("chaping()"); }
    public void ChaPing() { record("ChaPing()"); }
    public void GameVideo1(String kind) { record("GameVideo1(String " + kind + ")"); }
    public void KeFu() { record("KeFu()"); }
    public void MoreGame() { record("MoreGame()"); }
    public void Hide() { record("Hide()"); }
    public void QuitGame() { record("QuitGame()"); }

    public void typed(String text, int number, boolean flag) {
        record("typed(String " + text + ", int " + number + ", boolean " + flag + ")");
    }

    public void fails() {
        record("fails()");
        throw new IllegalStateException("the host could not do it");
    }
}
