// The desktop Java host. The native game calls its static methods through
// JNI (javaInvoke, with exactly these names and signatures) and is called back
// through its native methods, which the JVM binds by name in the core library
// that the static start-up below loads.
//
// There is no ad network, store or share sheet on a desktop: those calls are
// logged and recorded (recordedCalls()). The real work is the service traffic
// (ServiceClient), the credential cipher (CredentialCipher), the consent
// status and the host's file folder.
//
// Threads: answers finish on HTTP threads and are queued; the engine calls
// drainCallbacks() once per frame on its main thread, so every native entry
// point runs there. attach/detach/drainCallbacks/recordedCalls are desktop-only.
package com.qn.nw;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayDeque;

public final class FSAds {
    static {
        String core = System.getProperty("gridora.core.library");
        if (core != null && !core.isEmpty()) System.load(core);
    }

    /** What one attach of the native side set up; replaced as a whole. */
    private static final class Session {
        final String dataDir;
        final HostSettings settings;
        ServiceClient client;  // set by open(), before the session is published
        // Requests made before the first frame was drawn, sent by the next
        // drain: sending starts the HTTP worker, whose class loading would
        // take the processor from the first frame. Guarded by the session.
        private final ArrayDeque<String[]> held = new ArrayDeque<>();
        private boolean sending;

        synchronized void send(String path, String body, String tag) {
            if (sending) client.send(path, body, tag);
            else held.add(new String[] {path, body, tag});
        }

        /** Sends what was held, in order; from now on requests go out at once. */
        synchronized void startSending() {
            sending = true;
            for (String[] r = held.poll(); r != null; r = held.poll()) client.send(r[0], r[1], r[2]);
        }

        private Session(String dataDir) {
            this.dataDir = dataDir == null ? "" : dataDir;
            this.settings = HostSettings.load(this.dataDir);
        }

        static Session open(String dataDir, boolean sendAtOnce) {
            Session s = new Session(dataDir);
            s.sending = sendAtOnce;
            s.client = new ServiceClient(s.settings, new Answers(s));
            return s;
        }
    }

    // A class rather than a lambda: no lambda runs while the host starts.
    private static final class Answers implements ServiceClient.Delivery {
        private final Session from;

        Answers(Session from) {
            this.from = from;
        }

        @Override
        public void deliver(String tag, String body, Runnable taken) {
            deliverResponse(from, tag, body, taken);
        }
    }

    // A plain locked queue: the concurrent one starts the JVM's method-handle
    // machinery, milliseconds of start-up. Guarded by itself.
    private static final ArrayDeque<Runnable> pending = new ArrayDeque<>();
    private static volatile Session session;
    // Frames after which the HTTP client is made ahead of need: late enough
    // that its class loading never delays the first frames on one core.
    private static final int WARM_UP_AFTER_FRAMES = 30;
    // Drains after which requests are sent (held until then, see Session).
    private static final int SEND_AFTER_FRAMES = 2;
    private static int framesDrained;  // main thread only

    private FSAds() {}

    // --- native entry points (host/src/entry_points.cpp) ---
    public static native void ApiHTTPResponse(String tag, String body);
    public static native void ApiLoginResult(String uid, String pwd, String pid, boolean success);
    public static native void ApiNetworkConnect(boolean connected);
    public static native void ApiRankUpdate(String rank);
    public static native void ApiStartChallenge(String challenge);
    public static native String ApiOnBackup();
    public static native void ApiScoreRestore();
    public static native void ApiScoreUpdate();
    public static native void ApiCoinUpdate();
    public static native void ApiMiniGameDisabled();

    // --- desktop-only: life cycle and the main-thread queue ---

    /** Starts a session for a data folder: settings, HTTP client, an empty queue. */
    public static synchronized void attach(String dataDir) {
        detach();
        framesDrained = 0;
        session = Session.open(dataDir, false);
    }

    /** Stops the HTTP client; answers still on their way are dropped. */
    public static synchronized void detach() {
        Session old = session;
        session = null;
        if (old != null) old.client.close();
        synchronized (pending) {
            pending.clear();
        }
    }

    /** Runs the entry-point calls queued so far; later ones wait for the next frame. */
    public static void drainCallbacks() {
        if (framesDrained < WARM_UP_AFTER_FRAMES) {
            ++framesDrained;
            Session s = session;
            // The second drain comes after the first frame was drawn.
            if (s != null && framesDrained == SEND_AFTER_FRAMES) s.startSending();
            if (s != null && framesDrained == WARM_UP_AFTER_FRAMES) s.client.warmUp();
        }
        int n;
        synchronized (pending) {
            n = pending.size();
        }
        for (; n > 0; n--) {
            Runnable call;
            synchronized (pending) {
                call = pending.poll();
            }
            if (call == null) break;
            try {
                call.run();
            } catch (Throwable t) {  // one bad call must not stop the rest
                HostLog.info("callback failed: " + t);
            }
        }
    }

    public static String recordedCalls() {
        return HostLog.recorded();
    }

    public static void clearRecordedCalls() {
        HostLog.clear();
    }

    private static Session current() {
        Session s = session;
        if (s != null) return s;
        synchronized (FSAds.class) {
            // Made outside a start (no attach): its first frame is long drawn.
            if (session == null) session = Session.open(System.getProperty("gridora.data.dir", ""), framesDrained >= SEND_AFTER_FRAMES);
            return session;
        }
    }

    // Checked again when run: an answer of a session detached meanwhile is dropped.
    private static void deliverResponse(Session from, String tag, String body, Runnable taken) {
        if (session != from) {
            taken.run();
            return;
        }
        Runnable call = () -> {
            try {
                if (session == from) ApiHTTPResponse(tag, body);
            } finally {
                taken.run();
            }
        };
        synchronized (pending) {
            pending.add(call);
        }
    }

    // --- host methods called by javaInvoke ---

    public static String QueryConsent() {
        return current().settings.get(HostSettings.CONSENT, "1");
    }

    public static void ShowConsent() {
        HostLog.record("ShowConsent");
    }

    public static void showPrivacy() {
        HostLog.record("showPrivacy");
    }

    public static void bingoCommand(int command, String text) {
        HostLog.record("bingoCommand", command, text);
    }

    public static String Encrypt(String text, String key1, String key2) {
        return CredentialCipher.encrypt(text, key1, key2);
    }

    public static String Decrypt(String text, String key1, String key2) {
        return CredentialCipher.decrypt(text, key1, key2);
    }

    public static void showCrossAd(int first, int second) {
        HostLog.record("showCrossAd", first, second);
    }

    public static void showLogin() {
        HostLog.record("showLogin");
    }

    public static void updateTopScore(String game, String deviceKey, String text, int value) {
        HostLog.record("updateTopScore", game, deviceKey, text, value);
    }

    public static void showAppDownload(String packageId, int market) {
        HostLog.record("showAppDownload", packageId, market);
    }

    /**
     * The host's own file folder, <data dir>/host, created on demand; empty without a data folder.
     * With "cross_promotion = 1" it is the folder of the packaged promotion pictures instead
     * (system property gridora.promotion.dir): a phone's host fetches them into its folder.
     */
    public static String getFileDir() {
        Session s = current();
        String promotion = System.getProperty("gridora.promotion.dir", "");
        if ("1".equals(s.settings.get(HostSettings.CROSS_PROMOTION, "0")) && !promotion.isEmpty()) return promotion;
        String dataDir = s.dataDir;
        if (dataDir.isEmpty()) return "";
        Path dir = Path.of(dataDir, "host").toAbsolutePath();
        try {
            // Asked on every start: an existing folder would cost a thrown and caught exception.
            if (!Files.isDirectory(dir)) Files.createDirectories(dir);
        } catch (IOException | RuntimeException e) {
            HostLog.info("getFileDir: cannot create " + dir + ": " + e.getClass().getSimpleName());
            return "";
        }
        return dir.toString();
    }

    public static void startStopBannerAds(boolean start) {
        HostLog.record("startStopBannerAds", start);
    }

    public static int getHeight() {
        return 0;
    }

    public static void scheduledNotification(int value) {
        HostLog.record("scheduledNotification", value);
    }

    public static void scheduledNotification1(int first, int second) {
        HostLog.record("scheduledNotification1", first, second);
    }

    public static void updateDownloadCount(String first, String second, int value) {
        HostLog.record("updateDownloadCount", first, second, value);
    }

    public static void showBonusGames(String text, boolean flag) {
        HostLog.record("showBonusGames", text, flag);
    }

    public static void addChallengeScore(int first, int second) {
        HostLog.record("addChallengeScore", first, second);
    }

    public static void showGames(int value) {
        HostLog.record("showGames", value);
    }

    public static void showFB() {
        HostLog.record("showFB");
    }

    public static void showLearboard(String text, int value) {
        HostLog.record("showLearboard", text, value);
    }

    public static String getDBData() {
        return "";
    }

    public static void setScreenOrientation(int orientation) {
        HostLog.record("setScreenOrientation", orientation);
    }

    public static void showRatingPage(String title, String packageId, int market) {
        HostLog.record("showRatingPage", title, packageId, market);
    }

    public static void showAppSharing(String title, String packageId, int market) {
        HostLog.record("showAppSharing", title, packageId, market);
    }

    public static void showAppRating(String title, String packageId, int market) {
        HostLog.record("showAppRating", title, packageId, market);
    }

    public static void getNetworkStatus() {
        HostLog.record("getNetworkStatus");
    }

    /** Path, body, tag: the answer comes back through ApiHTTPResponse with the tag. */
    public static void ExecuteRequest(String path, String body, String tag) {
        HostLog.record("ExecuteRequest", path, tag);  // the body may hold encrypted credentials
        current().send(path, body, tag);
    }

    public static void showAds(int show) {
        HostLog.record("showAds", show);
    }

    public static void showAds() {
        HostLog.record("showAds");
    }

    public static boolean isVideoAd() {
        return false;
    }

    public static void showVideoAd(int value) {
        HostLog.record("showVideoAd", value);
    }

    public static void showPauseAds() {
        HostLog.record("showPauseAds");
    }

    public static void setBonusNotification(int value) {
        HostLog.record("setBonusNotification", value);
    }
}
