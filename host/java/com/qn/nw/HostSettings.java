// The service settings as the native side reads them (host/include/host/settings.h):
// "gridora.conf" in the data folder, "key = value" lines, '#' comment lines,
// blanks (space, tab, CR) trimmed, the value after the first '=', a later line
// winning, and GRIDORA_<KEY> environment variables (unset or empty: no override).
// Values are never logged.
package com.qn.nw;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.HashMap;
import java.util.Locale;
import java.util.Map;

final class HostSettings {
    static final String FILE_NAME = "gridora.conf";
    static final String SERVICE_URL = "service_url";
    static final String SERVICE_CREDENTIAL = "service_credential";
    static final String KEY1 = "key1";
    static final String KEY2 = "key2";
    static final String CONSENT = "consent";
    static final String CONNECT_TIMEOUT_MS = "connect_timeout_ms";
    static final String REQUEST_TIMEOUT_MS = "request_timeout_ms";
    static final String CROSS_PROMOTION = "cross_promotion";
    private static final String[] KNOWN = {
        SERVICE_URL, SERVICE_CREDENTIAL, KEY1, KEY2, CONSENT, CONNECT_TIMEOUT_MS, REQUEST_TIMEOUT_MS,
        CROSS_PROMOTION,
    };

    private final Map<String, String> values = new HashMap<>();

    private HostSettings() {}

    static HostSettings load(String dataDir) {
        HostSettings settings = new HostSettings();
        if (dataDir != null && !dataDir.isEmpty()) {
            Path file = Path.of(dataDir, FILE_NAME);
            if (Files.isRegularFile(file)) {
                try {
                    settings.parse(Files.readString(file, StandardCharsets.UTF_8));
                } catch (IOException | RuntimeException e) {
                    HostLog.info("settings: cannot read " + file + ": " + e.getClass().getSimpleName());
                }
            }
        }
        settings.applyEnvironment();
        return settings;
    }

    private static boolean isBlank(char c) {
        return c == ' ' || c == '\t' || c == '\r';
    }

    private static String trim(String s) {
        int begin = 0;
        int end = s.length();
        while (begin < end && isBlank(s.charAt(begin))) begin++;
        while (end > begin && isBlank(s.charAt(end - 1))) end--;
        return s.substring(begin, end);
    }

    private void parse(String text) {
        int lineNumber = 0;
        for (String raw : text.split("\n", -1)) {
            lineNumber++;
            String line = trim(raw);
            if (line.isEmpty() || line.charAt(0) == '#') continue;
            int eq = line.indexOf('=');
            String key = eq < 0 ? "" : trim(line.substring(0, eq));
            if (key.isEmpty()) {
                HostLog.info("settings: line " + lineNumber + ": not a key = value line");
                continue;
            }
            values.put(key, trim(line.substring(eq + 1)));
        }
    }

    static String environmentName(String key) {
        return "GRIDORA_" + key.toUpperCase(Locale.ROOT);
    }

    private void applyEnvironment() {
        java.util.Set<String> keys = new java.util.HashSet<>(values.keySet());
        java.util.Collections.addAll(keys, KNOWN);
        for (String key : keys) {
            String value = System.getenv(environmentName(key));
            if (value != null && !value.isEmpty()) values.put(key, value);
        }
    }

    String get(String key, String fallback) {
        String value = values.get(key);
        return value == null ? fallback : value;
    }

    int getInt(String key, int fallback) {
        String value = values.get(key);
        if (value == null) return fallback;
        try {
            return Integer.parseInt(value);
        } catch (NumberFormatException e) {
            return fallback;
        }
    }
}
