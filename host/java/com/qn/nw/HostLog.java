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
        if (!QUIET) System.err.println("[FSAds] " + escape(text));
    }

    /** Control characters as \\n, \\r, \\t or \\uXXXX: a logged text (a path, a tag) cannot forge lines. */
    static String escape(String text) {
        StringBuilder out = null;
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            boolean control = c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
            if (!control) {
                if (out != null) out.append(c);
                continue;
            }
            if (out == null) out = new StringBuilder(text.length() + 16).append(text, 0, i);
            if (c == '\n') {
                out.append("\\n");
            } else if (c == '\r') {
                out.append("\\r");
            } else if (c == '\t') {
                out.append("\\t");
            } else {
                out.append(String.format("\\u%04x", (int) c));
            }
        }
        return out == null ? text : out.toString();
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
