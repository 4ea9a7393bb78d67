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

    public static String plainHttpWarning(String url) {
        String warning = ServiceClient.plainHttpWarning(url);
        return warning == null ? "" : warning;
    }
}
