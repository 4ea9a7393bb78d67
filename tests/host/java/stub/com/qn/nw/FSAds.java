// A stand-in host class for the fallback tests: it has none of the host
// methods, except one that throws, to show a Java exception is cleared and
// later calls still work.
package com.qn.nw;

public final class FSAds {
    private FSAds() {}

    public static String QueryConsent() {
        throw new IllegalStateException("stand-in host refuses");
    }
}
