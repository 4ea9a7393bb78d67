// The HTTP exchange behind "ExecuteRequest": an asynchronous POST of the JSON
// body to the service address + path, with the service credential. Every
// request ends in exactly one delivery: the answer body of a 2xx (or of an
// error answer that is JSON), else a JSON failure body {"status":"error",
// "error":...}, so a waiting screen shows its failure message instead of
// waiting for ever. Deliveries happen on HTTP threads; FSAds queues them for
// the main thread.
package com.qn.nw;

import java.io.IOException;
import java.net.ConnectException;
import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpConnectTimeoutException;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.net.http.HttpTimeoutException;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.util.concurrent.CompletionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.atomic.AtomicInteger;

final class ServiceClient {
    interface Delivery {
        void deliver(String tag, String body);
    }

    static final int DEFAULT_CONNECT_TIMEOUT_MS = 5000;
    static final int DEFAULT_REQUEST_TIMEOUT_MS = 15000;

    private final String baseUrl;
    private final String credential;
    private final Duration requestTimeout;
    private final Delivery delivery;
    private final ExecutorService executor;
    private final Duration connectTimeout;
    private HttpClient client;  // made on the first request: it costs start-up time

    ServiceClient(HostSettings settings, Delivery delivery) {
        String url = settings.get(HostSettings.SERVICE_URL, "");
        while (url.endsWith("/")) url = url.substring(0, url.length() - 1);
        this.baseUrl = url;
        this.credential = settings.get(HostSettings.SERVICE_CREDENTIAL, "");
        this.requestTimeout = Duration.ofMillis(
            Math.max(1, settings.getInt(HostSettings.REQUEST_TIMEOUT_MS, DEFAULT_REQUEST_TIMEOUT_MS)));
        this.delivery = delivery;
        AtomicInteger count = new AtomicInteger();
        ThreadFactory daemons = task -> {
            Thread t = new Thread(task, "gridora-http-" + count.incrementAndGet());
            t.setDaemon(true);  // never holds the process open
            return t;
        };
        this.executor = Executors.newCachedThreadPool(daemons);
        this.connectTimeout = Duration.ofMillis(
            Math.max(1, settings.getInt(HostSettings.CONNECT_TIMEOUT_MS, DEFAULT_CONNECT_TIMEOUT_MS)));
    }

    private synchronized HttpClient client() {
        if (client == null) {
            client = HttpClient.newBuilder()
                .version(HttpClient.Version.HTTP_1_1)
                .followRedirects(HttpClient.Redirect.NEVER)
                .connectTimeout(connectTimeout)
                .executor(executor)
                .build();
        }
        return client;
    }

    void close() {
        executor.shutdownNow();
    }

    void send(String path, String body, String tag) {
        HttpRequest request;
        try {
            request = buildRequest(path, body);
        } catch (IllegalArgumentException | IllegalStateException e) {
            delivery.deliver(tag, failure(e.getMessage()));
            return;
        }
        try {
            client().sendAsync(request, HttpResponse.BodyHandlers.ofByteArray())
                .whenComplete((response, error) -> delivery.deliver(tag, answer(response, error)));
        } catch (RuntimeException e) {  // e.g. the executor was shut down
            delivery.deliver(tag, failure("the request could not be started"));
        }
    }

    private HttpRequest buildRequest(String path, String body) {
        if (baseUrl.isEmpty()) throw new IllegalStateException("the service address is not set");
        URI uri;
        try {
            uri = URI.create(baseUrl + (path == null ? "" : path));
        } catch (IllegalArgumentException e) {
            throw new IllegalStateException("the service address is not valid");
        }
        String scheme = uri.getScheme();
        if (!"http".equalsIgnoreCase(scheme) && !"https".equalsIgnoreCase(scheme))
            throw new IllegalStateException("the service address is not valid");
        try {
            return HttpRequest.newBuilder(uri)
                .timeout(requestTimeout)
                .header("VelmorAuth", "Basic " + credential)
                .header("Content-Type", "application/json")
                .POST(HttpRequest.BodyPublishers.ofString(body == null ? "" : body, StandardCharsets.UTF_8))
                .build();
        } catch (IllegalArgumentException e) {
            // Only the credential can make a header invalid; its value stays unsaid.
            throw new IllegalStateException("the service credential is not valid");
        }
    }

    private static String answer(HttpResponse<byte[]> response, Throwable error) {
        if (error != null) return failure(describe(error));
        String body = new String(response.body(), StandardCharsets.UTF_8);
        int status = response.statusCode();
        if (status >= 200 && status < 300) return body;
        return looksLikeJsonObject(body) ? body : failure("the service answered HTTP " + status);
    }

    private static String describe(Throwable error) {
        Throwable cause = error;
        while (cause instanceof CompletionException && cause.getCause() != null) cause = cause.getCause();
        if (cause instanceof HttpConnectTimeoutException) return "the service could not be reached in time";
        if (cause instanceof HttpTimeoutException) return "the service did not answer in time";
        if (cause instanceof ConnectException) return "cannot reach the service";
        if (cause instanceof IOException) return "the connection to the service failed";
        return "the request failed";
    }

    private static boolean looksLikeJsonObject(String body) {
        String t = body.strip();
        return t.startsWith("{") && t.endsWith("}");
    }

    static String failure(String message) {
        if (message == null) message = "the request failed";
        return "{\"status\":\"error\",\"error\":\"" + jsonEscape(message) + "\"}";
    }

    private static String jsonEscape(String text) {
        StringBuilder out = new StringBuilder(text.length() + 8);
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c == '"' || c == '\\') {
                out.append('\\').append(c);
            } else if (c < 0x20) {
                out.append(String.format("\\u%04x", (int) c));
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }
}
