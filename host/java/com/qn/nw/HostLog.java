// The desktop host's log (stderr, "[FSAds] ..."; silent with -Dgridora.host.quiet=true)
// and its record of the platform calls it stands in for (ads, store, rating,
// sharing, privacy, notifications), which tests read through FSAds.recordedCalls().
// Secrets (credentials, key strings, request bodies) are never passed here.
package com.qn.nw;

import java.util.ArrayList;
import java.util.List;

final class HostLog {
    private static final boolean QUIET = Boolean.getBoolean("gridora.host.quiet");
    private static final List<String> calls = new ArrayList<>();

    private HostLog() {}

    static void info(String text) {
        if (!QUIET) System.err.println("[FSAds] " + text);
    }

    /** Records "name(arg, ...)", texts in double quotes. */
    static void record(String name, Object... args) {
        StringBuilder call = new StringBuilder(name).append('(');
        for (int i = 0; i < args.length; i++) {
            if (i > 0) call.append(", ");
            if (args[i] instanceof String) {
                call.append('"').append(args[i]).append('"');
            } else {
                call.append(args[i]);
            }
        }
        String line = call.append(')').toString();
        synchronized (calls) {
            calls.add(line);
        }
        info(line);
    }

    static String recorded() {
        synchronized (calls) {
            return String.join("\n", calls);
        }
    }

    static void clear() {
        synchronized (calls) {
            calls.clear();
        }
    }
}
