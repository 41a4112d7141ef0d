package com.motocourse.isolated;

/**
 * A class that only its own loader sees, as an app's classes are on Android: compiled apart from the
 * test classes and loaded from a folder that is not on the class path.
 */
public final class Hidden {
    private Hidden() {}

    /** Bound by the test: pins this class while its loader is the one in use. */
    public static native void pinSelf();
}
