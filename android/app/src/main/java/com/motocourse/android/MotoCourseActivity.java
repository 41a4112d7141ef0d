package com.motocourse.android;

import android.app.Activity;
import android.content.res.AssetManager;
import android.hardware.Sensor;
import android.hardware.SensorEvent;
import android.hardware.SensorEventListener;
import android.hardware.SensorManager;
import android.opengl.GLES30;
import android.opengl.GLSurfaceView;
import android.os.Bundle;
import android.os.Handler;
import android.os.Looper;
import android.util.Log;
import android.view.KeyEvent;
import android.view.MotionEvent;
import android.view.Surface;
import android.widget.Toast;
import com.motocourse.host.MotoCourseGame;
import com.motocourse.host.MotoCoursePlayer;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import javax.microedition.khronos.egl.EGLConfig;
import javax.microedition.khronos.opengles.GL10;

/**
 * The phone's host activity: the desktop stand-in's logic (phone/standin) on a real Activity. It
 * unpacks the game's data, drives the game one frame per displayed frame from the GLSurfaceView's
 * thread, hands it touches, keys and the accelerometer, pauses and resumes it with itself, and keeps
 * the host contract: the game calls the methods below by name, on the frames' thread.
 *
 * Nothing is drawn by the game yet (docs/ANDROID.md): the view only clears its surface.
 */
public final class MotoCourseActivity extends Activity implements SensorEventListener {
    private static final String TAG = "MotoCourse";
    private static final String REPORT_OBJECT = "AndroidObj", REPORT_METHOD = "AdSuccessCallBack";
    /** How long the placeholder rewarded video "plays" before it reports its reward. */
    private static final long REWARDED_VIDEO_MS = 5000;

    private GLSurfaceView view;
    private SensorManager sensors;
    private final Handler ui = new Handler(Looper.getMainLooper());
    private volatile boolean started;

    @Override
    protected void onCreate(Bundle saved) {
        super.onCreate(saved);
        MotoCourseGame.load();
        MotoCoursePlayer.currentActivity = this;
        sensors = (SensorManager) getSystemService(SENSOR_SERVICE);

        view = new GLSurfaceView(this);
        view.setEGLContextClientVersion(3);
        view.setPreserveEGLContextOnPause(true);
        view.setRenderer(new GLSurfaceView.Renderer() {
            @Override
            public void onSurfaceCreated(GL10 unused, EGLConfig config) {}

            @Override
            public void onSurfaceChanged(GL10 unused, int width, int height) {
                // The first surface starts the game; later ones (the same activity) keep it.
                if (started) return;
                File data = unpackData();
                started = data != null && MotoCourseGame.start(data.getPath(), width, height, new String[0]);
                if (!started) ui.post(() -> finish());
            }

            @Override
            public void onDrawFrame(GL10 unused) {
                GLES30.glClearColor(0, 0, 0, 1);
                GLES30.glClear(GLES30.GL_COLOR_BUFFER_BIT);
                if (started && !MotoCourseGame.frame(0)) {
                    started = false;
                    ui.post(() -> finish());
                }
            }
        });
        setContentView(view);
    }

    @Override
    protected void onResume() {
        super.onResume();
        view.onResume();
        MotoCourseGame.resume();
        Sensor accelerometer = sensors.getDefaultSensor(Sensor.TYPE_ACCELEROMETER);
        if (accelerometer != null) sensors.registerListener(this, accelerometer, SensorManager.SENSOR_DELAY_GAME);
    }

    @Override
    protected void onPause() {
        sensors.unregisterListener(this);
        MotoCourseGame.pause();
        view.onPause();
        super.onPause();
    }

    @Override
    protected void onDestroy() {
        MotoCourseGame.stop();
        if (MotoCoursePlayer.currentActivity == this) MotoCoursePlayer.currentActivity = null;
        super.onDestroy();
    }

    // --- input -------------------------------------------------------------------------------------

    @Override
    public boolean onTouchEvent(MotionEvent e) {
        final int action = e.getActionMasked();
        // A move or a cancel speaks for every finger down; the others for the one that changed.
        if (action == MotionEvent.ACTION_MOVE || action == MotionEvent.ACTION_CANCEL) {
            for (int i = 0; i < e.getPointerCount(); ++i)
                MotoCourseGame.touch(action, e.getPointerId(i), e.getX(i), e.getY(i));
        } else {
            final int i = e.getActionIndex();
            MotoCourseGame.touch(action, e.getPointerId(i), e.getX(i), e.getY(i));
        }
        return true;
    }

    @Override
    public boolean onKeyDown(int keyCode, KeyEvent e) {
        return MotoCourseGame.key(keyCode, true) || super.onKeyDown(keyCode, e);
    }

    @Override
    public boolean onKeyUp(int keyCode, KeyEvent e) {
        return MotoCourseGame.key(keyCode, false) || super.onKeyUp(keyCode, e);
    }

    @Override
    public void onSensorChanged(SensorEvent e) {
        // The sensor measures along the device's natural axes; the game wants the screen's.
        final float x = e.values[0], y = e.values[1], z = e.values[2];
        switch (getWindowManager().getDefaultDisplay().getRotation()) {
            case Surface.ROTATION_90: MotoCourseGame.tilt(-y, x, z); break;
            case Surface.ROTATION_180: MotoCourseGame.tilt(-x, -y, z); break;
            case Surface.ROTATION_270: MotoCourseGame.tilt(y, -x, z); break;
            default: MotoCourseGame.tilt(x, y, z); break;
        }
    }

    @Override
    public void onAccuracyChanged(Sensor sensor, int accuracy) {}

    // --- the host contract: called by name from the game, on the frames' thread -------------------

    public void chaping() {
        Log.i(TAG, "host: chaping()");
        showInterstitial();
    }

    public void ChaPing() {
        Log.i(TAG, "host: ChaPing()");
        showInterstitial();
    }

    /** A rewarded video for event kind {@code kind}; its reward is reported from another thread. */
    public void GameVideo1(String kind) {
        Log.i(TAG, "host: GameVideo1(" + kind + ")");
        ui.post(() -> Toast.makeText(this, "Rewarded video", Toast.LENGTH_SHORT).show());
        ui.postDelayed(() -> new Thread(() -> {
            Log.i(TAG, "host: reward for " + kind + " earned");
            MotoCoursePlayer.sendMessage(REPORT_OBJECT, REPORT_METHOD, kind);
        }, "rewarded-video").start(), REWARDED_VIDEO_MS);
    }

    public void KeFu() {
        Log.i(TAG, "host: KeFu()");
        ui.post(() -> Toast.makeText(this, "KeFu", Toast.LENGTH_SHORT).show());
    }

    public void MoreGame() {
        Log.i(TAG, "host: MoreGame()");
        ui.post(() -> Toast.makeText(this, "More games", Toast.LENGTH_SHORT).show());
    }

    public void Hide() {
        Log.i(TAG, "host: Hide()");
    }

    public void QuitGame() {
        Log.i(TAG, "host: QuitGame()");
        ui.post(this::finish);
    }

    private void showInterstitial() {
        ui.post(() -> Toast.makeText(this, "Interstitial", Toast.LENGTH_SHORT).show());
    }

    // --- the game's data ---------------------------------------------------------------------------

    /** Copies assets/data into the app's own folder, where the game reads files by path. */
    private File unpackData() {
        File target = new File(getFilesDir(), "data");
        try {
            copyAssets(getAssets(), "data", target);
            return target;
        } catch (IOException e) {
            Log.e(TAG, "the game's data could not be unpacked", e);
            return null;
        }
    }

    private static void copyAssets(AssetManager assets, String path, File to) throws IOException {
        String[] children = assets.list(path);
        if (children != null && children.length > 0) {
            if (!to.isDirectory() && !to.mkdirs()) throw new IOException("cannot make " + to);
            for (String child : children) copyAssets(assets, path + "/" + child, new File(to, child));
            return;
        }
        try (InputStream in = assets.open(path); OutputStream out = new FileOutputStream(to)) {
            byte[] buf = new byte[65536];
            for (int n; (n = in.read(buf)) > 0; ) out.write(buf, 0, n);
        }
    }
}
