// Helpers for the host tests: a temporary data folder, a log capture, a
// headless director, the process's Java VM with a chosen set of jars, and a
// local HTTP endpoint. They live here, not in tests/support, because this
// binary must use only the shared core (one copy of the engine in the process).
#pragma once

#include <jni.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/director.h"
#include "engine/log.h"
#include "host/java_host.h"

namespace hosttest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    void write(const std::string& name, const std::string& text) const;

private:
    std::string m_path;
};

// Collects every engine log line (from any thread) while alive; stderr stays quiet.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<engine::LogLine> lines() const;
    bool contains(const std::string& text) const;  // any line holding `text`
    void clear();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

// Which jars the process's one JVM holds.
enum class Jars { Host, Stub };

// Each test gets a fresh data folder and director; the JVM, once made,
// stays for the process (ctest runs every case in a process of its own).
class HostFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes gridora.conf, then starts (or re-attaches) the Java host. A test
    // that needs other jars than this process's JVM holds is skipped.
    // Returns false when the test cannot go on (skipped, or a failure recorded).
    bool startHost(Jars jars = Jars::Host, const std::string& settings = {});
    // The configuration startHost uses, after writing gridora.conf; none when skipped.
    std::optional<host::JavaHostConfig> hostConfig(Jars jars, const std::string& settings = {});

    // Steps the director until `done` or the time is up; true when done.
    bool stepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
    void stepFrames(int frames);

    JNIEnv* env() const;
    // A Java string from ASCII test text (JNI's own conversion is enough there).
    jstring javaString(const std::string& ascii) const;
    // Static methods of a Java class; a String result as text ("" on any
    // failure). Exceptions are cleared; `threw` tells whether there was one.
    std::string callStaticString(const char* cls, const char* method, const char* signature = "()Ljava/lang/String;",
                                 const std::vector<jvalue>& args = {}, bool* threw = nullptr) const;
    void callStaticVoid(const char* cls, const char* method, const char* signature = "()V",
                        const std::vector<jvalue>& args = {}, bool* threw = nullptr) const;

    std::string recordedCalls() const { return callStaticString("com/qn/nw/FSAds", "recordedCalls"); }

    TempDir m_dir;
    LogCapture m_log;
    std::unique_ptr<engine::Director> m_director;
    std::unique_ptr<host::JavaHost> m_host;
};

inline jvalue objectArg(jobject o) {
    jvalue v{};
    v.l = o;
    return v;
}
inline jvalue boolArg(bool b) {
    jvalue v{};
    v.z = b ? JNI_TRUE : JNI_FALSE;
    return v;
}

// A JSON string member of a JSON object text ("" when missing or not a string).
std::string jsonMember(const std::string& json, const char* name);

// A local endpoint on 127.0.0.1 (cpp-httplib) that records what it receives
// and answers with whatever the test sets.
class TestEndpoint {
public:
    struct Received {
        std::string method;
        std::string path;
        std::multimap<std::string, std::string> headers;
        std::string body;
    };
    struct Answer {
        int status = 200;
        std::string body = R"({"status":"success"})";
        bool hold = false;  // keep the request open until release()
        // Instead of `body`: this many bytes of "A", sent in 64 KB chunks,
        // with a Content-Length header unless `chunked`.
        size_t generatedBytes = 0;
        bool chunked = false;
        // Headers at once, then one body byte every this many milliseconds.
        int trickleMs = 0;
    };

    TestEndpoint();
    ~TestEndpoint();
    TestEndpoint(const TestEndpoint&) = delete;
    TestEndpoint& operator=(const TestEndpoint&) = delete;

    std::string url() const;
    void answer(Answer a);
    void release();  // lets held requests finish
    std::vector<Received> received() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

}  // namespace hosttest
