package com.motocourse.standin;

import com.motocourse.host.MotoCoursePlayer;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

/**
 * What the stand-in activity does for the game, without the host methods themselves (those are the
 * contract, in {@link StandInActivity}): like a real activity it shows its ads from its own UI thread,
 * and a rewarded video reports its reward back from yet another thread once it has "played".
 */
public abstract class ActivityBase {
    private static final String REPORT_OBJECT = "AndroidObj", REPORT_METHOD = "AdSuccessCallBack";

    private final ExecutorService ui = Executors.newSingleThreadExecutor(r -> new Thread(r, "ui"));
    private volatile StandIn runner;

    /** Called by the runner before the game starts. */
    final void attach(StandIn runner) {
        this.runner = runner;
    }

    /** Prints what the activity was asked and on which thread, one line each. */
    protected void log(String text) {
        StandIn.say("[activity] " + text + " {thread " + Thread.currentThread().getName() + "}");
    }

    /** What an activity does on its UI thread. */
    protected final void runOnUiThread(Runnable r) {
        ui.execute(r);
    }

    protected final void showInterstitial(String method) {
        log(method + "()");
        runOnUiThread(() -> log("interstitial shown"));
    }

    protected final void playRewardedVideo(String kind) {
        log("GameVideo1(" + kind + ")");
        runOnUiThread(() -> log("rewarded video " + kind + " playing"));
        runner.rewardLater(() -> {
            log("reward for " + kind + " earned: AdSuccessCallBack(" + kind + ")");
            MotoCoursePlayer.sendMessage(REPORT_OBJECT, REPORT_METHOD, kind);
        });
    }

    protected final void openPage(String method) {
        log(method + "()");
        runOnUiThread(() -> log(method + " page opened"));
    }

    protected final void quit() {
        log("QuitGame()");
        runner.finish();
    }

    /** The activity goes: its UI thread finishes what it was showing. */
    final void destroy() {
        ui.shutdown();
        try {
            ui.awaitTermination(5, TimeUnit.SECONDS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
