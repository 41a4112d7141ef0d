package com.motocourse.host;

/**
 * The engine's player class on the host side. The host activity puts itself in {@link #currentActivity}
 * before the game starts; the game calls the activity's methods by name, and the activity reports back
 * through {@link #sendMessage}.
 */
public final class MotoCoursePlayer {
    /** The running host activity. */
    public static volatile Object currentActivity;

    private MotoCoursePlayer() {}

    /**
     * Sends {@code arg} to the operation {@code method} of the game object named {@code object}. Safe from
     * any thread: the game delivers it on its main thread at its next frame.
     */
    public static native void sendMessage(String object, String method, String arg);
}
