package com.motocourse.host.test;

import com.motocourse.standin.StandInActivity;

/** The stand-in activity whose interstitial fails, as one whose ad network is down might. */
public final class ThrowingActivity extends StandInActivity {
    @Override
    public void chaping() {
        log("chaping()");
        throw new IllegalStateException("no interstitial to show");
    }
}
