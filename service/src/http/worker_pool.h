// A fixed number of threads over a bounded queue: the work that may block
// (database statements, password hashes) runs here, off the I/O threads. A
// full queue refuses at once; a job that waited too long is told so instead
// of running, so a backlog turns into quick "try again" answers, on time even
// while every worker is stuck.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace service::http {

class WorkerPool {
public:
    // job(true) runs the work; job(false) means it waited past maxWait.
    using Job = std::function<void(bool run)>;

    WorkerPool(int threads, size_t maxQueue, std::chrono::milliseconds maxWait);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the queue is full (the job is dropped, not run).
    bool submit(Job job);
    // Runs what is queued, then joins the threads.
    void stop();

private:
    struct Item {
        Job job;
        std::chrono::steady_clock::time_point queued;
    };
    void work();
    void expireLate();

    size_t m_maxQueue;
    std::chrono::milliseconds m_maxWait;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_queued;
    std::deque<Item> m_queue;
    bool m_stopping = false;
    size_t m_waiting = 0;         // workers blocked for a job
    bool m_expirerParked = false;  // expirer asleep with no deadline
    std::vector<std::thread> m_threads;
    std::thread m_expirer;
};

}  // namespace service::http
