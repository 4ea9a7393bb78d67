// A host start on a thread of its own (JavaHost::begin): a host call made
// before it is finished waits for it and gets the answer of a plain start; a
// start that fails leaves every call its fallback; another thread's call only
// waits, the director is registered with on the thread that began the start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/java_invoke.h"
#include "host_test_support.h"
#include "java_vm.h"

namespace {

class HostLaunch : public hosttest::HostFixture {
protected:
    // Every report the launch gives, in order.
    std::vector<std::string> m_reports;

    std::unique_ptr<host::JavaHostLaunch> begin(const host::JavaHostConfig& config) {
        auto launch = host::JavaHost::begin(config);
        launch->onFinished([this](const std::string& error) { m_reports.push_back(error); });
        return launch;
    }
};

TEST_F(HostLaunch, ACallBeforeTheFinishWaitsAndAnswersAsAfterAPlainStart) {
    const auto config = hostConfig(hosttest::Jars::Host, "consent = 2\n");
    if (!config) return;
    auto launch = begin(*config);

    // The first call finishes the start: the VM is registered, the answers are the host's.
    EXPECT_EQ(javaInvoke::getFileDir(), std::filesystem::absolute(m_dir.path() + "/host").string());
    EXPECT_NE(m_director->javaVM(), nullptr);
    EXPECT_EQ(javaInvoke::QueryConsent(), "2");
    EXPECT_FALSE(m_log.contains("no Java VM is registered"));
    EXPECT_EQ(m_reports, std::vector<std::string>{""});

    auto started = launch->finish();
    ASSERT_TRUE(started.host) << started.error;
    EXPECT_TRUE(started.host->drainsCallbacks());
    EXPECT_FALSE(launch->finish().host);  // the host went to the first finish
    EXPECT_EQ(m_reports.size(), 1u);

    // The host works as one from a plain start: dropped, it unregisters its VM.
    m_host = std::move(started.host);
    launch.reset();
    EXPECT_NE(m_director->javaVM(), nullptr);
    m_host.reset();
    EXPECT_EQ(m_director->javaVM(), nullptr);
}

TEST_F(HostLaunch, AStartThatFailsOnItsThreadLeavesEveryCallItsFallback) {
    auto config = hostConfig(hosttest::Jars::Host);
    if (!config) return;
    config->jvmLibraryPath = m_dir.path() + "/no-libjvm.so";
    auto launch = begin(*config);

    EXPECT_EQ(javaInvoke::getFileDir(), "");
    EXPECT_EQ(javaInvoke::QueryConsent(), "");
    EXPECT_TRUE(m_log.contains("no Java VM is registered"));
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_NE(m_reports[0].find("no-libjvm.so"), std::string::npos) << m_reports[0];

    const auto started = launch->finish();
    EXPECT_FALSE(started.host);
    EXPECT_EQ(started.error, m_reports[0]);
    EXPECT_EQ(m_director->javaVM(), nullptr);
    EXPECT_EQ(m_reports.size(), 1u);
}

TEST_F(HostLaunch, AMissingJarIsReportedAtOnce) {
    auto config = hostConfig(hosttest::Jars::Host);
    if (!config) return;
    config->jarPath = m_dir.path() + "/no-host.jar";
    auto launch = begin(*config);
    ASSERT_EQ(m_reports.size(), 1u);  // before any host call, as a plain start reports it
    EXPECT_NE(m_reports[0].find("host jar not found"), std::string::npos) << m_reports[0];
    EXPECT_EQ(javaInvoke::getFileDir(), "");
    EXPECT_EQ(launch->finish().error, m_reports[0]);
    EXPECT_EQ(m_reports.size(), 1u);
}

TEST_F(HostLaunch, AnotherThreadsCallWaitsWithoutRegisteringTheHost) {
    const auto config = hostConfig(hosttest::Jars::Host, "consent = 2\n");
    if (!config) return;
    auto launch = begin(*config);

    std::string fromThread;
    std::thread worker([&fromThread] { fromThread = javaInvoke::QueryConsent(); });
    worker.join();
    EXPECT_EQ(fromThread, "2");
    EXPECT_EQ(m_director->javaVM(), nullptr);  // the director is this thread's
    EXPECT_TRUE(m_reports.empty());

    auto started = launch->finish();
    ASSERT_TRUE(started.host) << started.error;
    EXPECT_NE(m_director->javaVM(), nullptr);
    m_host = std::move(started.host);
}

TEST_F(HostLaunch, ALaunchNobodyFinishedStillEndsCleanly) {
    const auto config = hostConfig(hosttest::Jars::Host);
    if (!config) return;
    begin(*config).reset();
    EXPECT_EQ(m_reports, std::vector<std::string>{""});
    EXPECT_EQ(m_director->javaVM(), nullptr);
    // Nothing waits on the dropped start: calls take their fallback.
    EXPECT_EQ(javaInvoke::getFileDir(), "");
}

// The desktop launcher begins the VM before it loads the core and hands it
// over: the start takes that VM (asking once) and goes on as its own would.
TEST_F(HostLaunch, APrestartedVMIsTakenAndTheStartGoesOnWithIt) {
    auto config = hostConfig(hosttest::Jars::Host, "consent = 2\n");
    if (!config) return;
    int asked = 0;
    const std::string jar = host::JavaHost::defaultJarPath();
    const auto options = host::jvm::hostOptions(jar, config->classPath, host::JavaHost::coreLibraryPath(),
                                                config->jvmOptions);
    config->prestartedVM = [&asked, options]() -> host::PrestartedVM {
        ++asked;
        // A VM this process made earlier is adopted, as a fresh one would be made here.
        const auto got = host::jvm::obtainVM("", options);
        if (got.vm) got.vm->DetachCurrentThread();
        return {.vm = got.vm, .error = got.error};
    };
    // Were the start to make a VM itself, this library would fail it.
    config->jvmLibraryPath = m_dir.path() + "/no-libjvm.so";
    auto launch = begin(*config);

    EXPECT_EQ(javaInvoke::QueryConsent(), "2");
    EXPECT_EQ(javaInvoke::getFileDir(), std::filesystem::absolute(m_dir.path() + "/host").string());
    EXPECT_EQ(m_reports, std::vector<std::string>{""});
    EXPECT_EQ(asked, 1);
    auto started = launch->finish();
    ASSERT_TRUE(started.host) << started.error;
    EXPECT_TRUE(started.host->drainsCallbacks());
    m_host = std::move(started.host);
}

TEST_F(HostLaunch, APrestartedVMThatFailedIsTheStartsError) {
    auto config = hostConfig(hosttest::Jars::Host);
    if (!config) return;
    config->prestartedVM = [] { return host::PrestartedVM{.error = "no loadable libjvm: /x/libjvm.so (missing)"}; };
    auto launch = begin(*config);

    EXPECT_EQ(javaInvoke::getFileDir(), "");
    EXPECT_TRUE(m_log.contains("no Java VM is registered"));
    EXPECT_EQ(m_reports, std::vector<std::string>{"no loadable libjvm: /x/libjvm.so (missing)"});
    const auto started = launch->finish();
    EXPECT_FALSE(started.host);
    EXPECT_EQ(m_director->javaVM(), nullptr);
}

}  // namespace
