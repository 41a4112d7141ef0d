package com.motocourse.standin;

import com.motocourse.host.MotoCourseGame;
import com.motocourse.host.MotoCoursePlayer;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

/**
 * Runs the game the way the phone's activity does, on a desktop JVM and without a window: loads the
 * library, makes a stand-in activity current, starts the game and drives it frame by frame from this
 * thread (a phone's drawing thread), handing it touches, keys, tilt and pauses at the frames a plan
 * names. The game's own options follow "--".
 */
public final class StandIn {
    static final String USAGE = String.join("\n",
            "usage: stand-in --data FOLDER [--size WxH] [--activity CLASS] [--pace]",
            "                [--video-delay-ms N | --video-delay-frames N] [--at FRAME:ACTION]... [-- GAME OPTIONS]",
            "  --data FOLDER          the game's content (scenes, prefabs, sounds), as the phone unpacks it",
            "  --size WxH             the screen in pixels (1280x720)",
            "  --activity CLASS       the host activity (com.motocourse.standin.StandInActivity)",
            "  --pace                 hold frames to 60 a second, as a phone's display does",
            "  --video-delay-ms N     a rewarded video reports its reward N ms after it was asked for (1000)",
            "  --video-delay-frames N ... or N frames after, for repeatable runs (0: at once, from another thread)",
            "  --at FRAME:ACTION      before frame FRAME (the first is 1):",
            "      back                  the back key, pressed and let go",
            "      key:CODE:down|up      an Android key code",
            "      touch:ACTION:ID:X:Y   a MotionEvent action (0 down, 1 up, 2 move, 3 cancel) of pointer ID",
            "      tap:X:Y               a finger down and up again",
            "      tilt:X:Y:Z            the accelerometer in m/s² along the screen's axes",
            "      pause:MS              the activity goes to the background for MS ms and comes back",
            "      quit                  the activity finishes",
            "");

    private final Map<Long, List<String[]>> plan = new TreeMap<>();
    private final List<long[]> dueReports = new ArrayList<>();  // {frame, index into reports}
    private final List<Runnable> reports = new ArrayList<>();
    private String data;
    private int width = 1280, height = 720;
    private String activityClass = StandInActivity.class.getName();
    private boolean pace;
    private long videoDelayMs = 1000;
    private long videoDelayFrames = -1;
    private String[] gameOptions = new String[0];
    private volatile boolean finishing;
    private long frame;

    /** One line of the stand-in's own output. */
    static synchronized void say(String line) {
        System.out.println(line);
        System.out.flush();
    }

    public static void main(String[] args) throws Exception {
        if (args.length == 1 && (args[0].equals("--help") || args[0].equals("-h"))) {
            System.out.print(USAGE);
            return;
        }
        StandIn s = new StandIn();
        String error = s.parse(args);
        if (error != null) {
            System.err.println("stand-in: " + error);
            System.err.print(USAGE);
            System.exit(2);
        }
        System.exit(s.run());
    }

    private String parse(String[] args) {
        for (int i = 0; i < args.length; ++i) {
            String a = args[i];
            if (a.equals("--")) {
                gameOptions = Arrays.copyOfRange(args, i + 1, args.length);
                break;
            }
            boolean hasValue = i + 1 < args.length;
            switch (a) {
                case "--pace":
                    pace = true;
                    continue;
                case "--data":
                case "--size":
                case "--activity":
                case "--video-delay-ms":
                case "--video-delay-frames":
                case "--at":
                    if (!hasValue) return a + " needs a value";
                    break;
                default:
                    return "unknown option " + a;
            }
            String v = args[++i];
            try {
                switch (a) {
                    case "--data": data = v; break;
                    case "--activity": activityClass = v; break;
                    case "--size": {
                        String[] wh = v.split("x");
                        if (wh.length != 2) return "--size needs WIDTHxHEIGHT";
                        width = Integer.parseInt(wh[0]);
                        height = Integer.parseInt(wh[1]);
                        break;
                    }
                    case "--video-delay-ms":
                        videoDelayMs = Long.parseLong(v);
                        videoDelayFrames = -1;
                        if (videoDelayMs < 0) return "a delay cannot be negative";
                        break;
                    case "--video-delay-frames":
                        videoDelayFrames = Long.parseLong(v);
                        if (videoDelayFrames < 0) return "a delay cannot be negative";
                        break;
                    case "--at": {
                        String[] parts = v.split(":");
                        long at = Long.parseLong(parts[0]);
                        if (at < 1 || parts.length < 2) return "--at needs FRAME:ACTION with a frame of 1 or more";
                        String bad = check(Arrays.copyOfRange(parts, 1, parts.length));
                        if (bad != null) return "--at " + v + ": " + bad;
                        plan.computeIfAbsent(at, k -> new ArrayList<>()).add(Arrays.copyOfRange(parts, 1, parts.length));
                        break;
                    }
                    default: break;
                }
            } catch (NumberFormatException e) {
                return a + " " + v + ": not a number";
            }
        }
        return data == null ? "--data is needed" : null;
    }

    private static String check(String[] action) {
        int values;
        switch (action[0]) {
            case "back": case "quit": values = 0; break;
            case "pause": values = 1; break;
            case "key": case "tap": values = 2; break;
            case "tilt": values = 3; break;
            case "touch": values = 4; break;
            default: return "unknown action " + action[0];
        }
        if (action.length - 1 != values) return action[0] + " takes " + values + " values";
        try {
            for (int i = 1; i < action.length; ++i)
                if (!(action[0].equals("key") && i == 2)) Float.parseFloat(action[i]);
        } catch (NumberFormatException e) {
            return "not a number: " + e.getMessage();
        }
        if (action[0].equals("key") && !action[2].equals("down") && !action[2].equals("up"))
            return "a key goes down or up";
        return null;
    }

    private int run() throws Exception {
        MotoCourseGame.load();
        ActivityBase activity = (ActivityBase) Class.forName(activityClass).getDeclaredConstructor().newInstance();
        activity.attach(this);
        MotoCoursePlayer.currentActivity = activity;
        say("[stand-in] " + activityClass + " on a " + width + "x" + height + " screen, data " + data);

        if (!MotoCourseGame.start(data, width, height, gameOptions)) {
            say("[stand-in] the game did not start");
            activity.destroy();
            return 1;
        }
        final long frameNanos = 1_000_000_000L / 60;
        while (!finishing) {
            long begin = System.nanoTime();
            synchronized (this) {
                ++frame;
            }
            for (String[] action : plan.getOrDefault(frame, List.of())) perform(action);
            sendDueReports();
            if (finishing || !MotoCourseGame.frame(0)) break;
            if (pace) {
                long rest = frameNanos - (System.nanoTime() - begin);
                if (rest > 0) Thread.sleep(rest / 1_000_000, (int) (rest % 1_000_000));
            }
        }
        int code = MotoCourseGame.stop();
        activity.destroy();
        MotoCoursePlayer.currentActivity = null;
        say("[stand-in] stopped after " + frame + " frames");
        return code;
    }

    private void perform(String[] a) throws InterruptedException {
        say("[stand-in] frame " + frame + ": " + String.join(":", a));
        switch (a[0]) {
            case "back":
                MotoCourseGame.key(MotoCourseGame.KEYCODE_BACK, true);
                MotoCourseGame.key(MotoCourseGame.KEYCODE_BACK, false);
                break;
            case "key":
                MotoCourseGame.key(Integer.parseInt(a[1]), a[2].equals("down"));
                break;
            case "touch":
                MotoCourseGame.touch(Integer.parseInt(a[1]), Integer.parseInt(a[2]), Float.parseFloat(a[3]),
                        Float.parseFloat(a[4]));
                break;
            case "tap": {
                float x = Float.parseFloat(a[1]), y = Float.parseFloat(a[2]);
                MotoCourseGame.touch(MotoCourseGame.ACTION_DOWN, 0, x, y);
                MotoCourseGame.touch(MotoCourseGame.ACTION_UP, 0, x, y);
                break;
            }
            case "tilt":
                MotoCourseGame.tilt(Float.parseFloat(a[1]), Float.parseFloat(a[2]), Float.parseFloat(a[3]));
                break;
            case "pause":
                MotoCourseGame.pause();
                Thread.sleep(Long.parseLong(a[1]));
                MotoCourseGame.resume();
                break;
            case "quit":
                finish();
                break;
            default:
                break;
        }
    }

    /** The activity's rewarded video is over: `send` reports it, from a thread other than the game's. */
    synchronized void rewardLater(Runnable send) {
        if (videoDelayFrames < 0) {
            Thread t = new Thread(() -> {
                try {
                    Thread.sleep(videoDelayMs);
                } catch (InterruptedException e) {
                    return;
                }
                send.run();
            }, "rewarded-video");
            t.setDaemon(true);
            t.start();
            return;
        }
        if (videoDelayFrames == 0) {
            sendFromThread(send);  // while the game's frame that asked is still running
            return;
        }
        reports.add(send);
        dueReports.add(new long[] {frame + videoDelayFrames, reports.size() - 1});
    }

    private synchronized void sendDueReports() {
        dueReports.removeIf(d -> {
            if (d[0] > frame) return false;
            sendFromThread(reports.get((int) d[1]));
            return true;
        });
    }

    private static void sendFromThread(Runnable send) {
        Thread t = new Thread(send, "rewarded-video");
        t.start();
        try {
            t.join();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    /** The activity finishes: the game stops before its next frame. */
    void finish() {
        finishing = true;
    }
}
