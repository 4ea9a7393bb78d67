// Service requests end to end: javaInvoke::executeHTTPRequest → the Java host
// → a real HTTP endpoint on 127.0.0.1 → the answer queued in Java → drained by
// the frame hook → "httpresponse" on the thread that steps the director.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/notification_center.h"
#include "host/java_invoke.h"
#include "host_test_support.h"

namespace {

using hosttest::jsonMember;
using hosttest::TestEndpoint;

constexpr const char* kCredential = "dGVzdDp0ZXN0MTIz";

class Exchange : public hosttest::HostFixture {
protected:
    struct Seen {
        std::string envelope;
        std::thread::id thread;
    };

    void SetUp() override {
        HostFixture::SetUp();
        m_director->notifications().addObserver(this, "httpresponse", [this](const auto& payload) {
            m_seen.push_back({payload.value_or(""), std::this_thread::get_id()});
        });
    }

    std::string settingsFor(const std::string& url, const std::string& extra = {}) const {
        return "service_url = " + url + "\nservice_credential = " + kCredential + "\n" + extra;
    }

    // Sends one request and steps until its envelope arrives.
    bool sendAndWait(const std::string& tag, const std::string& body = R"({"k":"v"})") {
        const size_t before = m_seen.size();
        javaInvoke::executeHTTPRequest(tag, "/Score.svc/Rest/devid", body);
        return stepUntil([&] { return m_seen.size() > before; });
    }

    TestEndpoint m_endpoint;
    std::vector<Seen> m_seen;
};

// Sending starts the HTTP worker: requests made before the first frame was
// drawn leave with the second frame, in the order they were made.
TEST_F(Exchange, RequestsBeforeTheFirstFrameLeaveAfterIt) {
    if (!startHost(hosttest::Jars::Host, settingsFor(m_endpoint.url()))) return;
    javaInvoke::executeHTTPRequest("first", "/Score.svc/Rest/devid", R"({"n":1})");
    javaInvoke::executeHTTPRequest("second", "/Score.svc/Rest/devid", R"({"n":2})");
    stepFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(m_endpoint.received().empty());

    ASSERT_TRUE(stepUntil([&] { return m_seen.size() == 2; }));
    const auto received = m_endpoint.received();
    ASSERT_EQ(received.size(), 2u);
    // The second may overtake the first on the wire; both went out, each once.
    std::vector<std::string> bodies = {received[0].body, received[1].body};
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{R"({"n":1})", R"({"n":2})"}));

    // Once the first frame is drawn a request leaves at once, without a frame.
    javaInvoke::executeHTTPRequest("third", "/Score.svc/Rest/devid", R"({"n":3})");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_endpoint.received().size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(m_endpoint.received().size(), 3u);
}

TEST_F(Exchange, EndpointReceivesThePostAsSent) {
    if (!startHost(hosttest::Jars::Host, settingsFor(m_endpoint.url()))) return;
    javaInvoke::executeHTTPRequest("login", "/users.svc/Rest/valid1", "{\"city\":\"New York\",\n\"x\":\"a\r\"}\n");
    ASSERT_TRUE(stepUntil([&] { return !m_seen.empty(); }));
    const auto received = m_endpoint.received();
    ASSERT_EQ(received.size(), 1u);
    const auto& r = received[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/users.svc/Rest/valid1");
    EXPECT_EQ(r.body, "{\"city\":\"New York\",\"x\":\"a\r\"}") << "line feeds go, spaces and CR stay";
    auto header = [&r](const char* name) {
        const auto it = r.headers.find(name);
        return it == r.headers.end() ? std::string("(missing)") : it->second;
    };
    EXPECT_EQ(header("VelmorAuth"), std::string("Basic ") + kCredential);
    EXPECT_EQ(header("Content-Type"), "application/json");
    EXPECT_TRUE(m_log.contains("executeHTTPRequest"));
}

TEST_F(Exchange, AnswersArriveOnTheMainThreadByteForByte) {
    if (!startHost(hosttest::Jars::Host, settingsFor(m_endpoint.url()))) return;
    std::string big = R"({"status":"success","backup":")";
    big.append(1 << 20, 'A');
    big += "\"}";
    const std::string bodies[] = {
        R"({"status":"success","name":"O\"Brien \\ \/ x"})",
        "{\"status\":\"success\",\n\t\"lines\":\"a\\nb\"\r\n}",
        R"({"status":"success","city":"Zürich","note":"東京 🎲"})",
        " ",
        big,
    };
    for (const auto& body : bodies) {
        m_endpoint.answer({.status = 200, .body = body});
        ASSERT_TRUE(sendAndWait("topscores")) << body.substr(0, 40);
        const auto& seen = m_seen.back();
        EXPECT_EQ(seen.thread, std::this_thread::get_id());
        EXPECT_EQ(jsonMember(seen.envelope, "command"), "topscores");
        EXPECT_EQ(jsonMember(seen.envelope, "data"), body) << body.substr(0, 40);
    }
}

TEST_F(Exchange, FailedExchangesDeliverAFailureBody) {
    struct Case {
        const char* name;
        std::string settings;
        TestEndpoint::Answer answer;
        std::string data;  // expected "data"; empty: a failure with `error`
        std::string error;
        int http;  // the status the failure body carries, 0 for none
    };
    const std::string url = m_endpoint.url();
    const std::string refused = "http://127.0.0.1:" + std::to_string(hosttest::closedPort());
    const Case cases[] = {
        {"refused connection", settingsFor(refused), {}, "", "cannot reach the service", 0},
        {"time-out", settingsFor(url, "request_timeout_ms = 300\n"), {.hold = true}, "",
         "the service did not answer in time", 0},
        {"error page", settingsFor(url), {.status = 502, .body = "<html>Bad Gateway</html>"}, "",
         "the service answered HTTP 502", 502},
        {"an error status is a failure whatever its body says", settingsFor(url),
         {.status = 500, .body = R"({"status":"success","valid":"yes","pid":"P"})"}, "",
         "the service answered HTTP 500", 500},
        {"empty answer", settingsFor(url), {.status = 200, .body = ""}, "", "the service sent an empty answer", 200},
        {"no service address", "service_credential = x\n", {}, "", "the service address is not set", 0},
    };
    for (const auto& c : cases) {
        m_host.reset();  // a new session reads the settings again
        if (!startHost(hosttest::Jars::Host, c.settings)) return;
        m_endpoint.answer(c.answer);
        ASSERT_TRUE(sendAndWait("restore")) << c.name;
        const std::string data = jsonMember(m_seen.back().envelope, "data");
        if (!c.data.empty()) {
            EXPECT_EQ(data, c.data) << c.name;
        } else {
            EXPECT_EQ(jsonMember(data, "status"), "error") << c.name << ": " << data;
            EXPECT_EQ(jsonMember(data, "error"), c.error) << c.name;
            rapidjson::Document doc;
            doc.Parse(data.c_str());
            ASSERT_TRUE(doc.IsObject() && doc.HasMember("http") && doc["http"].IsInt()) << data;
            EXPECT_EQ(doc["http"].GetInt(), c.http) << data;
        }
    }
}

// A subscriber as the screens are: keeps only envelopes with data whose
// command is a tag it sent (exact comparison).
struct TagSubscriber {
    std::string tag;
    std::vector<std::string> answers;
    void subscribe(engine::NotificationCenter& centre) {
        centre.addObserver(this, "httpresponse", [this](const engine::NotificationCenter::Payload& payload) {
            const std::string envelope = payload.value_or("");
            const std::string data = jsonMember(envelope, "data");
            if (!data.empty() && jsonMember(envelope, "command") == tag) answers.push_back(data);
        });
    }
};

TEST_F(Exchange, TwoSubscribersEachSeeOnlyTheirOwnTag) {
    if (!startHost(hosttest::Jars::Host, settingsFor(m_endpoint.url()))) return;
    TagSubscriber login{.tag = "login"};
    TagSubscriber devkey{.tag = "devkey"};
    login.subscribe(m_director->notifications());
    devkey.subscribe(m_director->notifications());

    m_endpoint.answer({.body = R"({"status":"success","n":"1"})"});
    ASSERT_TRUE(sendAndWait("login"));
    m_endpoint.answer({.body = R"({"status":"success","n":"2"})"});
    ASSERT_TRUE(sendAndWait("devkey"));
    // An answer whose command differs only in letter case is nobody's.
    callStaticVoid("com/qn/nw/FSAds", "ApiHTTPResponse", "(Ljava/lang/String;Ljava/lang/String;)V",
                   {hosttest::objectArg(javaString("LOGIN")), hosttest::objectArg(javaString(R"({"n":"3"})"))});

    EXPECT_EQ(login.answers, std::vector<std::string>{R"({"status":"success","n":"1"})"});
    EXPECT_EQ(devkey.answers, std::vector<std::string>{R"({"status":"success","n":"2"})"});
    EXPECT_EQ(m_seen.size(), 3u);
    m_director->notifications().removeAllObservers(&login);
    m_director->notifications().removeAllObservers(&devkey);
}

// One deadline for the whole exchange: a server that sends its headers at
// once and then one body byte at a time is cut off, and the failure body is
// delivered.
TEST_F(Exchange, ATrickledBodyIsCutOffAtTheDeadline) {
    if (!startHost(hosttest::Jars::Host, settingsFor(m_endpoint.url(), "request_timeout_ms = 600\n"))) return;
    m_endpoint.answer({.trickleMs = 50});  // 1000 bytes: 50 s in all
    ASSERT_TRUE(sendAndWait("topscores"));
    const std::string data = jsonMember(m_seen.back().envelope, "data");
    EXPECT_EQ(jsonMember(data, "status"), "error") << data;
    EXPECT_EQ(jsonMember(data, "error"), "the service did not answer in time");
}

// An answer is read up to a limit and refused past it, whether it declares
// its length or streams; no log line holds more than a few hundred bytes.
TEST_F(Exchange, AnAnswerPastTheLimitIsRefusedWhileItIsRead) {
    struct Case {
        const char* name;
        std::string extra;
        TestEndpoint::Answer answer;
        bool refused;
    };
    const Case cases[] = {
        {"100 MB declared", "", {.generatedBytes = 100u << 20}, true},
        {"100 MB streamed", "", {.generatedBytes = 100u << 20, .chunked = true}, true},
        {"over a set limit", "max_answer_bytes = 100000\n", {.generatedBytes = 100001}, true},
        {"at a set limit", "max_answer_bytes = 100000\n", {.generatedBytes = 100000}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.reset();
        if (!startHost(hosttest::Jars::Host, settingsFor(m_endpoint.url(), c.extra))) return;
        m_endpoint.answer(c.answer);
        m_log.clear();
        ASSERT_TRUE(sendAndWait("restore"));
        const std::string data = jsonMember(m_seen.back().envelope, "data");
        if (c.refused) {
            EXPECT_EQ(jsonMember(data, "error"), "the answer of the service is too large") << data.substr(0, 80);
        } else {
            EXPECT_EQ(data.size(), c.answer.generatedBytes);
        }
        for (const auto& line : m_log.lines()) EXPECT_LT(line.text.size(), 1024u) << line.text.substr(0, 80);
    }
}

// A path that would name another server or add header lines, or a
// credential that would, is refused before anything is sent.
TEST_F(Exchange, RequestsThatWouldGoElsewhereOrAddHeadersAreRefused) {
    TestEndpoint other;
    const std::string otherPort = other.url().substr(other.url().rfind(':') + 1);
    struct Case {
        std::string path;
        std::string credential;
        const char* error;
    };
    const Case cases[] = {
        {"@127.0.0.1:" + otherPort + "/steal", kCredential, "the request path is not valid"},
        {"/users.svc/Rest/valid1\r\nX-Evil: 1", kCredential, "the request path is not valid"},
        {"/users.svc/Rest/valid1 HTTP/1.1", kCredential, "the request path is not valid"},
        {"users.svc/Rest/valid1", kCredential, "the request path is not valid"},
        // A CR inside a line of the file stays in the value.
        {"/users.svc/Rest/valid1", "dGVzdDp0ZXN0MTIz\rX-Evil: 1", "the service credential is not valid"},
        {"/users.svc/Rest/valid1", "dGVzdDp0\x1bZXN0MTIz", "the service credential is not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        m_host.reset();
        const std::string conf = "service_url = " + m_endpoint.url() + "\nservice_credential = " + c.credential + "\n";
        if (!startHost(hosttest::Jars::Host, conf)) return;
        const size_t before = m_seen.size();
        javaInvoke::executeHTTPRequest("login", c.path, "{}");
        ASSERT_TRUE(stepUntil([&] { return m_seen.size() > before; }));
        EXPECT_EQ(jsonMember(jsonMember(m_seen.back().envelope, "data"), "error"), c.error);
    }
    EXPECT_TRUE(m_endpoint.received().empty());
    EXPECT_TRUE(other.received().empty());
}

// Sending never waits for the HTTP client to be made (about 200 ms on the
// first request once): the client is made on a worker.
TEST_F(Exchange, SendingDoesNotWaitForTheClient) {
    if (!startHost(hosttest::Jars::Host, settingsFor(m_endpoint.url()))) return;
    JNIEnv* e = env();
    jclass probe = e->FindClass("com/qn/nw/ExchangeProbe");
    ASSERT_NE(probe, nullptr);
    jmethodID method = e->GetStaticMethodID(probe, "sendReturnsWhileTheClientIsMade", "(Ljava/lang/String;)Z");
    ASSERT_NE(method, nullptr);
    jvalue url = hosttest::objectArg(javaString(m_endpoint.url()));
    EXPECT_TRUE(e->CallStaticBooleanMethodA(probe, method, &url));
    EXPECT_FALSE(e->ExceptionCheck());
    e->ExceptionClear();
    e->DeleteLocalRef(probe);
}

// The HTTP client and its TLS are made once, when first needed (or warmed up
// after the first frames), never while the host starts.
TEST_F(Exchange, TheClientIsMadeOnFirstNeedOnly) {
    if (!startHost(hosttest::Jars::Host, settingsFor(m_endpoint.url()))) return;
    JNIEnv* e = env();
    jclass probe = e->FindClass("com/qn/nw/ExchangeProbe");
    ASSERT_NE(probe, nullptr);
    jmethodID method =
        e->GetStaticMethodID(probe, "clientIsMadeOnFirstNeedOnly", "(Ljava/lang/String;)Ljava/lang/String;");
    ASSERT_NE(method, nullptr);
    jvalue url = hosttest::objectArg(javaString(m_endpoint.url()));
    auto* answer = static_cast<jstring>(e->CallStaticObjectMethodA(probe, method, &url));
    ASSERT_FALSE(e->ExceptionCheck());
    ASSERT_NE(answer, nullptr);
    const char* text = e->GetStringUTFChars(answer, nullptr);
    EXPECT_STREQ(text, "");
    e->ReleaseStringUTFChars(answer, text);
    e->DeleteLocalRef(answer);
    e->DeleteLocalRef(probe);
}

TEST_F(Exchange, PlainHttpOffThisMachineIsWarnedAbout) {
    if (!startHost(hosttest::Jars::Host, settingsFor(m_endpoint.url()))) return;
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8765", false}, {"http://localhost:8765", false}, {"http://[::1]:8765", false},
        {"http://127.1.2.3", false},      {"https://scores.example.net", false},
        {"http://scores.example.net", true}, {"HTTP://10.0.0.2:8765", true}, {"http://127.0.0.1.example.net", true},
    };
    for (const auto& [url, warned] : cases) {
        const std::string warning = callStaticString("com/qn/nw/ExchangeProbe", "plainHttpWarning",
                                                     "(Ljava/lang/String;)Ljava/lang/String;",
                                                     {hosttest::objectArg(javaString(url))});
        EXPECT_EQ(!warning.empty(), warned) << url << ": " << warning;
    }
}

}  // namespace
