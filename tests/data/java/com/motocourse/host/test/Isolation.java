package com.motocourse.host.test;

import java.io.File;
import java.net.URL;
import java.net.URLClassLoader;

/** Loads a class through a loader of its own, the way an Android app's classes come in. */
public final class Isolation {
    private Isolation() {}

    public static Class<?> load(String folder, String name) throws Exception {
        URLClassLoader loader =
                new URLClassLoader(new URL[] {new File(folder).toURI().toURL()}, ClassLoader.getPlatformClassLoader());
        return Class.forName(name, true, loader);
    }

    /** Calls the class's static no-argument method from Java, so that its own loader is current. */
    public static void call(Class<?> c, String method) throws Exception {
        c.getMethod(method).invoke(null);
    }
}
