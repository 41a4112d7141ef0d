package com.motocourse.standin;

/**
 * The phone's host activity, as far as the game can tell, without a phone: every method of the host
 * contract, doing what an Android activity without ad networks would. The game calls them by name on
 * the thread that runs its frames.
 */
public class StandInActivity extends ActivityBase {
    public void chaping() {
        showInterstitial("chaping");
    }

    public void ChaPing() {
        showInterstitial("ChaPing");
    }

    /** Plays the rewarded video for event kind {@code kind} ("1") and reports it as earned. */
    public void GameVideo1(String kind) {
        playRewardedVideo(kind);
    }

    public void KeFu() {
        openPage("KeFu");
    }

    public void MoreGame() {
        openPage("MoreGame");
    }

    public void Hide() {
        log("Hide()");
    }

    public void QuitGame() {
        quit();
    }
}
