// Test access to the Java host's settings reader: a file's values and
// problems in the form of host/testdata/settings/*.expected, so both readers
// are checked against the same files. The text comes back as Base64 of its
// UTF-8 bytes, so no JNI text conversion stands between the two.
package com.qn.nw;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Base64;
import java.util.Map;
import java.util.TreeMap;

public final class SettingsProbe {
    private SettingsProbe() {}

    public static String describe(String path) {
        try {
            HostSettings s = HostSettings.parseOnly(Files.readAllBytes(Path.of(path)));
            StringBuilder out = new StringBuilder();
            for (Map.Entry<String, String> e : new TreeMap<>(s.values()).entrySet())
                out.append(e.getKey()).append('=').append(e.getValue()).append('\n');
            for (String problem : s.problems()) out.append("problem: ").append(problem).append('\n');
            return Base64.getEncoder().encodeToString(out.toString().getBytes(StandardCharsets.UTF_8));
        } catch (IOException e) {
            return "";
        }
    }
}
