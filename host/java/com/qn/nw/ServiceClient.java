// The HTTP exchange behind "ExecuteRequest": an asynchronous POST of the JSON
// body to the service address + path, with the service credential. Every
// request ends in exactly one delivery: the answer body of a 2xx that has
// one, else a JSON failure body {"status":"error","error":...,"http":N} with
// the HTTP status (0 when no answer came), so a waiting screen shows its
// failure message instead of waiting for ever, and an error status never
// passes for success whatever its body says. Deliveries happen on HTTP threads; FSAds queues them for
// the main thread.
//
// Bounds: one deadline covers the whole exchange (connect, headers, body);
// an answer is read up to a size limit and refused past it, never held whole
// first. A path or credential that could change where the request goes or
// what its header lines say is refused before anything is sent.
package com.qn.nw;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.net.ConnectException;
import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpConnectTimeoutException;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.net.http.HttpTimeoutException;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.CompletionStage;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Flow;
import java.util.concurrent.RejectedExecutionException;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.ScheduledFuture;
import java.util.concurrent.ScheduledThreadPoolExecutor;
import java.util.concurrent.Semaphore;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Supplier;

final class ServiceClient {
    interface Delivery {
        /** `taken` is run once the answer has been handed to the game (or dropped). */
        void deliver(String tag, String body, Runnable taken);
    }

    // A class rather than a lambda: this class is loaded while the host starts,
    // and a lambda there starts the JVM's method-handle machinery.
    private static final class Nothing implements Runnable {
        @Override
        public void run() {}
    }

    private static final Runnable NOTHING = new Nothing();

    static final int DEFAULT_CONNECT_TIMEOUT_MS = 5000;
    static final int DEFAULT_REQUEST_TIMEOUT_MS = 15000;
    // Far above any answer of the protocol (a backup is a few kilobytes).
    static final int DEFAULT_MAX_ANSWER_BYTES = 4 * 1024 * 1024;
    // The most a setting may allow: a few answers this size fit the host's heap limit.
    static final int MAX_ANSWER_BYTES_BOUND = 8 * 1024 * 1024;

    static final String TOO_LARGE = "the answer of the service is too large";
    static final String TOO_SLOW = "the service did not answer in time";

    private final String baseUrl;
    private final String credential;
    private final Duration requestTimeout;
    private final int maxAnswerBytes;
    private final Delivery delivery;
    // Made by the first request or warmUp(): a thread pool, like a lambda,
    // pulls in the JVM's method-handle machinery, milliseconds of start-up.
    private ExecutorService executor;  // guarded by this
    private ScheduledExecutorService deadlines;  // guarded by this
    private boolean closed;  // guarded by this
    private final Duration connectTimeout;
    // The HTTP client and its TLS cost ~200 ms of class loading: made on a
    // worker by the first exchange or warmUp(), never while the game starts.
    private final Supplier<HttpClient> make;
    private CompletableFuture<HttpClient> client;  // guarded by this
    static final int MAX_EXCHANGES_AT_ONCE = 4;
    private final Semaphore inFlight = new Semaphore(MAX_EXCHANGES_AT_ONCE);

    ServiceClient(HostSettings settings, Delivery delivery) {
        this(settings, delivery, null);
    }

    /** `factory` stands in for the HTTP client's construction (tests); null: the real one. */
    ServiceClient(HostSettings settings, Delivery delivery, Supplier<HttpClient> factory) {
        String url = settings.get(HostSettings.SERVICE_URL, "");
        while (url.endsWith("/")) url = url.substring(0, url.length() - 1);
        this.baseUrl = url;
        this.credential = settings.get(HostSettings.SERVICE_CREDENTIAL, "");
        this.requestTimeout = Duration.ofMillis(
            Math.max(1, settings.getInt(HostSettings.REQUEST_TIMEOUT_MS, DEFAULT_REQUEST_TIMEOUT_MS)));
        this.connectTimeout = Duration.ofMillis(
            Math.max(1, settings.getInt(HostSettings.CONNECT_TIMEOUT_MS, DEFAULT_CONNECT_TIMEOUT_MS)));
        this.maxAnswerBytes = Math.max(1, Math.min(MAX_ANSWER_BYTES_BOUND,
            settings.getInt(HostSettings.MAX_ANSWER_BYTES, DEFAULT_MAX_ANSWER_BYTES)));
        this.delivery = delivery;
        this.make = factory;
        warnIfPlain(url);
    }

    private static final class Daemons implements ThreadFactory {
        private final AtomicInteger count = new AtomicInteger();
        private final String name;

        Daemons(String name) {
            this.name = name;
        }

        @Override
        public Thread newThread(Runnable task) {
            Thread t = new Thread(task, name + count.incrementAndGet());
            t.setDaemon(true);  // never holds the process open
            return t;
        }
    }

    private synchronized ExecutorService executor() {
        if (closed) throw new RejectedExecutionException("closed");
        if (executor == null) executor = Executors.newCachedThreadPool(new Daemons("gridora-http-"));
        return executor;
    }

    private synchronized ScheduledExecutorService deadlines() {
        if (closed) throw new RejectedExecutionException("closed");
        if (deadlines == null) {
            ScheduledThreadPoolExecutor timer = new ScheduledThreadPoolExecutor(1, new Daemons("gridora-http-deadlines-"));
            timer.setRemoveOnCancelPolicy(true);
            deadlines = timer;
        }
        return deadlines;
    }

    private synchronized CompletableFuture<HttpClient> client() {
        if (client == null) client = CompletableFuture.supplyAsync(make != null ? make : this::makeClient, executor());
        return client;
    }

    /** Starts making the HTTP client on a worker, ahead of the first request. */
    void warmUp() {
        try {
            client();
        } catch (RejectedExecutionException e) {  // closed: nothing to warm
        }
    }

    private HttpClient makeClient() {
        return HttpClient.newBuilder()
            .version(HttpClient.Version.HTTP_1_1)
            .followRedirects(HttpClient.Redirect.NEVER)
            .connectTimeout(connectTimeout)
            .executor(executor())
            .build();
    }

    // The credential travels in a header: over plain HTTP anyone on the way
    // reads it. Loopback (a local service) never leaves the machine.
    private static void warnIfPlain(String url) {
        String warning = plainHttpWarning(url);
        if (warning != null) HostLog.info(warning);
    }

    /** The start-up warning for a plain http:// address off this machine, or null. */
    static String plainHttpWarning(String url) {
        if (url.isEmpty()) return null;
        try {
            URI uri = URI.create(url);
            if (!"http".equalsIgnoreCase(uri.getScheme())) return null;
            String host = uri.getHost() == null ? "" : uri.getHost().toLowerCase(Locale.ROOT);
            if (isLoopback(host)) return null;
            return "warning: the service address is plain http to " + host
                + ": the credential and the answers travel unencrypted; use https://";
        } catch (IllegalArgumentException e) {
            return null;  // refused with each request (buildRequest)
        }
    }

    static boolean isLoopback(String host) {
        if (host.equals("localhost") || host.equals("[::1]") || host.equals("::1")) return true;
        String[] parts = host.split("\\.", -1);
        if (parts.length != 4 || !parts[0].equals("127")) return false;
        for (String p : parts) {
            if (p.isEmpty() || p.length() > 3 || !p.chars().allMatch(Character::isDigit)) return false;
            if (Integer.parseInt(p) > 255) return false;
        }
        return true;
    }

    void close() {
        ExecutorService running;
        ScheduledExecutorService timer;
        synchronized (this) {
            closed = true;
            running = executor;
            timer = deadlines;
        }
        if (timer != null) timer.shutdownNow();
        if (running != null) running.shutdownNow();
    }

    /** Returns at once; the exchange runs on a worker. */
    void send(String path, String body, String tag) {
        String refused = refusal(path, credential);
        if (refused != null) {
            HostLog.info("request \"" + tag + "\" refused: " + refused);
            delivery.deliver(tag, failure(refused), NOTHING);
            return;
        }
        try {
            executor().execute(() -> exchange(path, body, tag));
        } catch (RejectedExecutionException e) {  // closed
            delivery.deliver(tag, failure("the request could not be started"), NOTHING);
        }
    }

    /** Why a request must not be sent, or null. Values are never quoted: they may be secret. */
    static String refusal(String path, String credential) {
        if (!isServicePath(path)) return "the request path is not valid";
        for (int i = 0; i < credential.length(); i++) {
            char c = credential.charAt(i);
            if (c < 0x20 || c == 0x7f) return "the service credential is not valid";
        }
        return null;
    }

    // "/" followed by URL path characters only (RFC 3986 pchar and "/", with
    // complete percent escapes): no authority, query, fragment, blank or line break.
    static boolean isServicePath(String path) {
        if (path == null || path.isEmpty() || path.charAt(0) != '/') return false;
        for (int i = 0; i < path.length(); i++) {
            char c = path.charAt(i);
            if (c == '%') {
                if (i + 2 >= path.length() || !isHex(path.charAt(i + 1)) || !isHex(path.charAt(i + 2))) return false;
                i += 2;
            } else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                         || "-._~!$&'()*+,;=:@/".indexOf(c) >= 0)) {
                return false;
            }
        }
        return true;
    }

    private static boolean isHex(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    private void exchange(String path, String body, String tag) {
        long started = System.nanoTime();
        // A few exchanges at a time: each may hold an answer up to the limit,
        // and together they must fit the host's heap. The wait counts
        // against the exchange's deadline.
        try {
            if (!inFlight.tryAcquire(requestTimeout.toMillis(), TimeUnit.MILLISECONDS)) {
                delivery.deliver(tag, failure(TOO_SLOW), NOTHING);
                return;
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            delivery.deliver(tag, failure("the request could not be started"), NOTHING);
            return;
        }
        long left = Math.max(1, requestTimeout.toMillis() - TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - started));
        AtomicBoolean delivered = new AtomicBoolean();
        // The permit is held until the game has taken the answer, so answers
        // waiting for the main thread count too.
        AtomicBoolean released = new AtomicBoolean();
        Runnable release = () -> {
            if (released.compareAndSet(false, true)) inFlight.release();
        };
        Delivery once = (t, b, unused) -> {
            if (delivered.compareAndSet(false, true)) delivery.deliver(t, b, release);
        };
        Bounded answerBody = new Bounded(maxAnswerBytes);
        try {
            HttpRequest request = buildRequest(path, body);
            CompletableFuture<HttpResponse<byte[]>> sent = client().join().sendAsync(request, answerBody);
            // The one deadline of the exchange: a server that sends its
            // headers and then trickles the body is cut off as well.
            // Cancelled when the answer comes: a waiting deadline would keep
            // the answer's buffer reachable until it fires.
            ScheduledFuture<?> deadline = deadlines().schedule(() -> {
                once.deliver(tag, failure(TOO_SLOW), NOTHING);  // first: cancelling completes `sent`
                answerBody.cancel();
                sent.cancel(true);
            }, left, TimeUnit.MILLISECONDS);
            sent.whenComplete((response, error) -> {
                deadline.cancel(false);
                once.deliver(tag, answer(response, error), NOTHING);
            });
        } catch (IllegalStateException e) {
            once.deliver(tag, failure(e.getMessage()), NOTHING);
        } catch (RuntimeException e) {  // e.g. the executor was shut down
            once.deliver(tag, failure("the request could not be started"), NOTHING);
        }
    }

    private HttpRequest buildRequest(String path, String body) {
        if (baseUrl.isEmpty()) throw new IllegalStateException("the service address is not set");
        URI uri;
        try {
            uri = URI.create(baseUrl + path);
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
        int status = response.statusCode();
        if (status < 200 || status >= 300) return refusal(response.body(), status);
        byte[] bytes = response.body();
        if (bytes.length == 0) return failure("the service sent an empty answer", status);
        return new String(bytes, StandardCharsets.UTF_8);
    }

    private static String describe(Throwable error) {
        for (Throwable c = error; c != null; c = c.getCause())
            if (c instanceof TooLarge) return TOO_LARGE;
        Throwable cause = error;
        while (cause.getCause() != null && !(cause instanceof IOException)) cause = cause.getCause();
        if (cause instanceof HttpConnectTimeoutException) return "the service could not be reached in time";
        if (cause instanceof HttpTimeoutException) return TOO_SLOW;
        if (cause instanceof ConnectException) return "cannot reach the service";
        if (cause instanceof IOException) return "the connection to the service failed";
        return "the request failed";
    }

    /** A failure without an answer from the service. */
    static String failure(String message) {
        return failure(message, 0);
    }

    // The service's own words stay readable for the screen that shows them
    // ("body", a text the native side may parse), never as the answer itself.
    static final int MAX_ERROR_BODY_BYTES = 4096;

    private static String refusal(byte[] body, int status) {
        String text = new String(body, 0, Math.min(body.length, MAX_ERROR_BODY_BYTES), StandardCharsets.UTF_8);
        return "{\"status\":\"error\",\"error\":\"the service answered HTTP " + status + "\",\"http\":" + status
            + ",\"body\":\"" + jsonEscape(text) + "\"}";
    }

    static String failure(String message, int httpStatus) {
        if (message == null) message = "the request failed";
        return "{\"status\":\"error\",\"error\":\"" + jsonEscape(message) + "\",\"http\":" + httpStatus + "}";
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

    /** An answer past the size limit. */
    static final class TooLarge extends IOException {
        private static final long serialVersionUID = 1L;

        TooLarge() {
            super(TOO_LARGE);
        }
    }

    /**
     * Reads an answer body up to a limit: a declared length past it is refused
     * before a byte is read, a longer stream as soon as it passes the limit.
     */
    static final class Bounded implements HttpResponse.BodyHandler<byte[]> {
        private final int limit;
        private volatile Collector current;
        private volatile boolean cancelled;

        Bounded(int limit) {
            this.limit = limit;
        }

        void cancel() {
            cancelled = true;
            Collector c = current;
            if (c != null) c.cancel();
        }

        @Override
        public HttpResponse.BodySubscriber<byte[]> apply(HttpResponse.ResponseInfo info) {
            long declared = info.headers().firstValueAsLong("Content-Length").orElse(-1L);
            int status = info.statusCode();
            // An error answer is shown by its first words only: the rest is never read.
            boolean error = status < 200 || status >= 300;
            int cap = error ? Math.min(limit, MAX_ERROR_BODY_BYTES) : limit;
            Collector c = new Collector(cap, !error && declared > cap, (int) Math.max(0, Math.min(declared, cap)), error);
            current = c;
            if (cancelled) c.cancel();
            return c;
        }
    }

    private static final class Collector implements HttpResponse.BodySubscriber<byte[]> {
        private final int limit;
        private final CompletableFuture<byte[]> result = new CompletableFuture<>();
        private final ByteArrayOutputStream bytes;
        private Flow.Subscription subscription;
        private boolean refused;
        private volatile boolean cancelled;

        private final boolean cut;

        /**
         * `expected`: the declared length, so a known body grows its buffer once.
         * `cut`: past the limit the body ends there instead of being refused.
         */
        Collector(int limit, boolean tooLarge, int expected, boolean cut) {
            this.limit = limit;
            this.refused = tooLarge;
            this.cut = cut;
            this.bytes = new ByteArrayOutputStream(Math.max(32, expected));
        }

        void cancel() {
            cancelled = true;
            Flow.Subscription s;
            synchronized (this) {
                s = subscription;
            }
            if (s != null) s.cancel();
            result.completeExceptionally(new IOException("cancelled"));
        }

        @Override
        public void onSubscribe(Flow.Subscription s) {
            synchronized (this) {
                subscription = s;
            }
            if (refused) {
                s.cancel();
                result.completeExceptionally(new TooLarge());
            } else if (cancelled) {
                s.cancel();
            } else {
                s.request(Long.MAX_VALUE);
            }
        }

        @Override
        public void onNext(List<ByteBuffer> buffers) {
            if (refused || result.isDone()) return;
            for (ByteBuffer b : buffers) {
                if (bytes.size() + (long) b.remaining() > limit && cut) {
                    byte[] chunk = new byte[limit - bytes.size()];
                    b.get(chunk);
                    bytes.write(chunk, 0, chunk.length);
                    refused = true;  // nothing more is read
                    subscription.cancel();
                    result.complete(bytes.toByteArray());
                    return;
                }
                if (bytes.size() + (long) b.remaining() > limit) {
                    refused = true;
                    subscription.cancel();
                    result.completeExceptionally(new TooLarge());
                    return;
                }
                byte[] chunk = new byte[b.remaining()];
                b.get(chunk);
                bytes.write(chunk, 0, chunk.length);
            }
        }

        @Override
        public void onError(Throwable error) {
            result.completeExceptionally(error);
        }

        @Override
        public void onComplete() {
            result.complete(bytes.toByteArray());
        }

        @Override
        public CompletionStage<byte[]> getBody() {
            return result;
        }
    }
}
