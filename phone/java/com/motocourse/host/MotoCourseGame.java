package com.motocourse.host;

/**
 * The game, as the host activity drives it. Load the library once with {@link #load()}, put the
 * activity in {@link MotoCoursePlayer#currentActivity}, then {@link #start}, one {@link #frame} per
 * displayed frame from the thread that draws, {@link #pause} and {@link #resume} with the activity,
 * and {@link #stop} when it goes. Touches, keys and tilt may come from any thread: they are queued
 * for the next frame. Host methods are called on the thread that runs the frames.
 */
public final class MotoCourseGame {
    /** android.view.MotionEvent action codes that {@link #touch} takes. */
    public static final int ACTION_DOWN = 0, ACTION_UP = 1, ACTION_MOVE = 2, ACTION_CANCEL = 3,
            ACTION_POINTER_DOWN = 5, ACTION_POINTER_UP = 6;
    /** android.view.KeyEvent.KEYCODE_BACK. */
    public static final int KEYCODE_BACK = 4;

    private MotoCourseGame() {}

    /** Loads libmotocourse; its JNI_OnLoad binds these methods. */
    public static void load() {
        System.loadLibrary("motocourse");
    }

    /**
     * Starts the game on the content in {@code dataFolder} for a screen of {@code width} x {@code height}
     * pixels. {@code options} are the desktop program's ("--scene", "Level1", "--trace", file, ...).
     * False when it is running already or cannot start; the log says why.
     */
    public static native boolean start(String dataFolder, int width, int height, String[] options);

    /**
     * Runs one frame that took {@code seconds}; 0 lets the game measure the time itself. False once the
     * game is over (the player quit) or not running: the activity should then finish.
     */
    public static native boolean frame(float seconds);

    public static native void pause();

    public static native void resume();

    /** A MotionEvent's action for one pointer, in pixels of the screen given to start. */
    public static native boolean touch(int action, int pointerId, float x, float y);

    /** A KeyEvent; false when the game does not use the key, which the system may then have. */
    public static native boolean key(int keyCode, boolean down);

    /** The accelerometer in m/s² along the screen's axes (x right, y up, z out of the screen). */
    public static native void tilt(float x, float y, float z);

    /** Ends the game; 0, or 1 when the run's screenshot could not be written. */
    public static native int stop();
}
