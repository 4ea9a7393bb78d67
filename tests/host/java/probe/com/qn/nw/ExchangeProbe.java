// Test access to the Java host's service client: whether sending waits for
// the HTTP client to be made, and the start-up warning for plain addresses.
package com.qn.nw;

import java.net.http.HttpClient;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

public final class ExchangeProbe {
    private ExchangeProbe() {}

    /** True when send() returned while the client was still being made, and the request was answered after. */
    public static boolean sendReturnsWhileTheClientIsMade(String serviceUrl) throws InterruptedException {
        CountDownLatch made = new CountDownLatch(1);
        CountDownLatch answered = new CountDownLatch(1);
        HostSettings settings =
            HostSettings.parseOnly(("service_url = " + serviceUrl + "\n").getBytes(StandardCharsets.UTF_8));
        ServiceClient client = new ServiceClient(settings, (tag, body, taken) -> answered.countDown(), () -> {
            try {
                made.await();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            return HttpClient.newHttpClient();
        });
        try {
            client.send("/Score.svc/Rest/devid", "{}", "devkey");
            boolean returnedFirst = made.getCount() == 1;
            made.countDown();
            return returnedFirst && answered.await(10, TimeUnit.SECONDS);
        } finally {
            client.close();
        }
    }

    /**
     * "" when the HTTP client is made neither by the service client's start
     * nor twice: only by warmUp() or the first request, once; else what went wrong.
     */
    public static String clientIsMadeOnFirstNeedOnly(String serviceUrl) throws InterruptedException {
        java.util.concurrent.atomic.AtomicInteger made = new java.util.concurrent.atomic.AtomicInteger();
        CountDownLatch answered = new CountDownLatch(1);
        HostSettings settings =
            HostSettings.parseOnly(("service_url = " + serviceUrl + "\n").getBytes(StandardCharsets.UTF_8));
        ServiceClient client = new ServiceClient(settings, (tag, body, taken) -> answered.countDown(), () -> {
            made.incrementAndGet();
            return HttpClient.newHttpClient();
        });
        try {
            Thread.sleep(100);
            if (made.get() != 0) return "made at start";
            client.warmUp();
            client.send("/Score.svc/Rest/devid", "{}", "devkey");
            if (!answered.await(10, TimeUnit.SECONDS)) return "no answer";
            client.warmUp();
            return made.get() == 1 ? "" : "made " + made.get() + " times";
        } finally {
            client.close();
        }
    }

    public static String plainHttpWarning(String url) {
        String warning = ServiceClient.plainHttpWarning(url);
        return warning == null ? "" : warning;
    }
}
