#include "http/worker_pool.h"

#include <algorithm>

namespace service::http {

WorkerPool::WorkerPool(int threads, size_t maxQueue, std::chrono::milliseconds maxWait)
    : m_maxQueue(std::max<size_t>(1, maxQueue)), m_maxWait(maxWait) {
    for (int i = 0; i < std::max(1, threads); ++i) m_threads.emplace_back([this] { work(); });
    m_expirer = std::thread([this] { expireLate(); });
}

WorkerPool::~WorkerPool() { stop(); }

bool WorkerPool::submit(Job job) {
    bool wakeExpirer = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_queue.size() >= m_maxQueue) return false;
        m_queue.push_back({std::move(job), std::chrono::steady_clock::now()});
        // A job an idle worker will take cannot go late; waking the expirer
        // for every request would cost a thread switch each. It needs a nudge
        // only when it sleeps without a deadline and this job may have to wait.
        if (m_expirerParked && m_queue.size() > m_waiting) {
            m_expirerParked = false;
            wakeExpirer = true;
        }
    }
    m_ready.notify_one();
    if (wakeExpirer) m_queued.notify_one();
    return true;
}

void WorkerPool::stop() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping && m_threads.empty()) return;
        m_stopping = true;
    }
    m_ready.notify_all();
    m_queued.notify_all();
    for (auto& t : m_threads)
        if (t.joinable()) t.join();
    m_threads.clear();
    if (m_expirer.joinable()) m_expirer.join();
}

void WorkerPool::work() {
    for (;;) {
        Item item;
        {
            std::unique_lock lock(m_mutex);
            ++m_waiting;
            m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            --m_waiting;
            if (m_queue.empty()) return;
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        item.job(std::chrono::steady_clock::now() - item.queued <= m_maxWait);
    }
}

// A job past its wait is told so when its time is up, not when a worker gets
// to it: with every worker stuck (a locked database) that could be minutes.
void WorkerPool::expireLate() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        const auto now = std::chrono::steady_clock::now();
        std::vector<Job> late;
        while (!m_queue.empty() && now - m_queue.front().queued > m_maxWait) {
            late.push_back(std::move(m_queue.front().job));
            m_queue.pop_front();
        }
        if (!late.empty()) {
            lock.unlock();
            for (auto& job : late) job(false);
            lock.lock();
        } else if (m_queue.empty() || m_queue.size() <= m_waiting) {
            // Parked: submit() wakes it once a job may have to wait.
            m_expirerParked = true;
            m_queued.wait(lock, [this] { return m_stopping || !m_expirerParked; });
        } else {
            m_queued.wait_until(lock, m_queue.front().queued + m_maxWait + std::chrono::milliseconds(1));
        }
    }
}

}  // namespace service::http
