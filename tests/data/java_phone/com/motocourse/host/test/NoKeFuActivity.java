package com.motocourse.host.test;

import com.motocourse.standin.ActivityBase;

/** An activity that lacks one method of the host contract: "KeFu". */
public final class NoKeFuActivity extends ActivityBase {
    public void chaping() {
        showInterstitial("chaping");
    }

    public void ChaPing() {
        showInterstitial("ChaPing");
    }

    public void GameVideo1(String kind) {
        playRewardedVideo(kind);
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
