// The service settings as the native side reads them (common/include/common/settings.h):
// "gridora.conf" in the data folder read as bytes (a UTF-8 byte-order mark at
// the start skipped), "key = value" lines, '#' comment lines, blanks (space,
// tab, CR) trimmed, the value after the first '=', a later line winning, a
// line that is not UTF-8 skipped, and GRIDORA_<KEY> environment variables
// (unset or empty: no override). A file others may read is warned about once.
// Values are never logged.
package com.qn.nw;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermission;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;

final class HostSettings {
    static final String FILE_NAME = "gridora.conf";
    static final String SERVICE_URL = "service_url";
    static final String SERVICE_CREDENTIAL = "service_credential";
    static final String KEY1 = "key1";
    static final String KEY2 = "key2";
    static final String CONSENT = "consent";
    static final String CONNECT_TIMEOUT_MS = "connect_timeout_ms";
    static final String REQUEST_TIMEOUT_MS = "request_timeout_ms";
    static final String MAX_ANSWER_BYTES = "max_answer_bytes";
    static final String CROSS_PROMOTION = "cross_promotion";
    private static final String[] KNOWN = {
        SERVICE_URL, SERVICE_CREDENTIAL, KEY1, KEY2, CONSENT, CONNECT_TIMEOUT_MS, REQUEST_TIMEOUT_MS, MAX_ANSWER_BYTES,
        CROSS_PROMOTION,
    };
    private static final Set<Path> warned = new HashSet<>();

    private final Map<String, String> values = new HashMap<>();
    private final List<String> problems = new ArrayList<>();

    private HostSettings() {}

    static HostSettings load(String dataDir) {
        HostSettings settings = new HostSettings();
        if (dataDir != null && !dataDir.isEmpty()) {
            Path file = Path.of(dataDir, FILE_NAME);
            if (Files.isRegularFile(file)) {
                try {
                    warnIfOthersMayRead(file);
                    settings.parse(Files.readAllBytes(file));
                    for (String problem : settings.problems) HostLog.info("settings: " + file + ": " + problem);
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

    /** The file's lines alone, no environment (the native reader's Settings::parse). */
    static HostSettings parseOnly(byte[] bytes) {
        HostSettings settings = new HostSettings();
        settings.parse(bytes);
        return settings;
    }

    List<String> problems() {
        return problems;
    }

    Map<String, String> values() {
        return values;
    }

    private void parse(byte[] bytes) {
        int start = 0;
        if (bytes.length >= 3 && (bytes[0] & 0xff) == 0xEF && (bytes[1] & 0xff) == 0xBB && (bytes[2] & 0xff) == 0xBF)
            start = 3;
        int lineNumber = 0;
        while (start <= bytes.length) {
            int end = start;
            while (end < bytes.length && bytes[end] != '\n') end++;
            if (end == bytes.length && start == end) break;  // nothing after the last line feed
            lineNumber++;
            parseLine(Arrays.copyOfRange(bytes, start, end), lineNumber);
            start = end + 1;
        }
    }

    private void parseLine(byte[] raw, int lineNumber) {
        int begin = 0;
        int end = raw.length;
        while (begin < end && isBlank((char) raw[begin])) begin++;
        while (end > begin && isBlank((char) raw[end - 1])) end--;
        if (begin == end || raw[begin] == '#') return;  // a comment may hold any bytes
        String line;
        try {
            line = StandardCharsets.UTF_8.newDecoder()
                .onMalformedInput(CodingErrorAction.REPORT)
                .onUnmappableCharacter(CodingErrorAction.REPORT)
                .decode(ByteBuffer.wrap(raw, begin, end - begin))
                .toString();
        } catch (CharacterCodingException e) {
            problems.add("line " + lineNumber + ": not UTF-8");
            return;
        }
        int eq = line.indexOf('=');
        String key = eq < 0 ? "" : trim(line.substring(0, eq));
        if (key.isEmpty()) {
            problems.add("line " + lineNumber + ": not a key = value line");
            return;
        }
        values.put(key, trim(line.substring(eq + 1)));
    }

    // The file holds the service credential and the key strings: like ssh
    // with its keys, say so when others may read it.
    private static void warnIfOthersMayRead(Path file) {
        try {
            Set<PosixFilePermission> mode = Files.getPosixFilePermissions(file);
            if (!mode.contains(PosixFilePermission.GROUP_READ) && !mode.contains(PosixFilePermission.OTHERS_READ))
                return;
            synchronized (warned) {
                if (!warned.add(file.toAbsolutePath())) return;
            }
            HostLog.info("settings: warning: " + file + " is readable by others than its owner; it holds the"
                         + " service credential: chmod 600 it");
        } catch (IOException | UnsupportedOperationException e) {
            // No POSIX modes here: nothing to say.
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
