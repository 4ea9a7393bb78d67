// The pool tells a job it waited too long when its wait is up, whichever way
// it arrived: queued behind busy workers, or in a burst that idle workers
// could only partly take.
#include "http/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using service::http::WorkerPool;

namespace {

// Jobs that block until released, counting how each was told to end.
struct Jobs {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int ran = 0, late = 0;

    WorkerPool::Job blocking() {
        return [this](bool run) {
            std::unique_lock lock(mutex);
            if (!run) {
                ++late;
            } else {
                ++ran;
                changed.wait(lock, [this] { return released; });
            }
            changed.notify_all();
        };
    }
    // True when `n` jobs were told they were late within `limit`.
    bool lateWithin(int n, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return late >= n; });
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

}  // namespace

TEST(WorkerPool, JobsPastTheWorkersAreToldLateWhileTheWorkersAreStuck) {
    struct Case {
        int workers, burst;
        std::chrono::milliseconds gap;  // between submissions
    };
    for (const Case c : {Case{1, 2, 0ms}, Case{2, 5, 0ms}, Case{1, 3, 50ms}, Case{3, 4, 20ms}}) {
        SCOPED_TRACE(::testing::Message() << c.workers << " workers, " << c.burst << " jobs");
        Jobs jobs;
        WorkerPool pool(c.workers, 16, 500ms);
        std::this_thread::sleep_for(20ms);  // workers idle, the expirer asleep
        for (int i = 0; i < c.burst; ++i) {
            ASSERT_TRUE(pool.submit(jobs.blocking()));
            std::this_thread::sleep_for(c.gap);
        }
        // Generous: the point is that they end before the workers come free.
        EXPECT_TRUE(jobs.lateWithin(c.burst - c.workers, 5s));
        jobs.release();
        pool.stop();
        EXPECT_EQ(jobs.ran, c.workers);
        EXPECT_EQ(jobs.late, c.burst - c.workers);
    }
}

TEST(WorkerPool, AFullQueueRefusesAndStopRunsWhatIsQueued) {
    std::atomic<int> done{0};
    Jobs gate;
    WorkerPool pool(1, 2, 10s);
    ASSERT_TRUE(pool.submit(gate.blocking()));
    // Wait for the worker to hold the first job, so the next two are queued.
    for (int i = 0; i < 500; ++i) {
        std::lock_guard lock(gate.mutex);
        if (gate.ran == 1) break;
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(pool.submit([&](bool run) { done += run ? 1 : 100; }));
    EXPECT_TRUE(pool.submit([&](bool run) { done += run ? 1 : 100; }));
    EXPECT_FALSE(pool.submit([&](bool) { done += 1000; }));
    gate.release();
    pool.stop();
    EXPECT_EQ(done, 2);
}
