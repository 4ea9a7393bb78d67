#include "http/worker_pool.h"

#include <algorithm>

namespace service::http {

WorkerPool::WorkerPool(int threads, size_t maxQueue, std::chrono::milliseconds maxWait)
    : m_maxQueue(std::max<size_t>(1, maxQueue)), m_maxWait(maxWait) {
    for (int i = 0; i < std::max(1, threads); ++i) m_threads.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() { stop(); }

bool WorkerPool::submit(Job job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_queue.size() >= m_maxQueue) return false;
        m_queue.push_back({std::move(job), std::chrono::steady_clock::now()});
    }
    m_ready.notify_one();
    return true;
}

void WorkerPool::stop() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping && m_threads.empty()) return;
        m_stopping = true;
    }
    m_ready.notify_all();
    for (auto& t : m_threads)
        if (t.joinable()) t.join();
    m_threads.clear();
}

void WorkerPool::work() {
    for (;;) {
        Item item;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) return;
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        item.job(std::chrono::steady_clock::now() - item.queued <= m_maxWait);
    }
}

}  // namespace service::http
