#include "write_combiner.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <unordered_set>

namespace service {

WriteCombiner::WriteCombiner(Runner runner, size_t maxBatch, size_t inFlight)
    : m_runner(std::move(runner)), m_maxBatch(std::max<size_t>(1, maxBatch)), m_inFlight(std::max<size_t>(1, inFlight)) {}

size_t WriteCombiner::waiting() {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

bool WriteCombiner::write(const ScoreWrite& w) {
    Pending mine{&w};
    std::unique_lock lock(m_mutex);
    m_queue.push_back(&mine);
    for (;;) {
        if (mine.state == State::done) {
            if (mine.error) std::rethrow_exception(mine.error);
            return mine.recorded;
        }
        if (mine.state == State::retryAlone) break;
        // A free slot: this thread runs the oldest writes, its own among them
        // or not (a thread whose write is taken only waits for its answer).
        if (mine.state == State::queued && m_running < m_inFlight) {
            const std::vector<Pending*> batch = take();
            ++m_running;
            if (m_running < m_inFlight && !m_queue.empty()) m_queue.front()->wake.notify_one();
            lock.unlock();
            run(batch);
            lock.lock();
            --m_running;
            for (Pending* p : batch)
                if (p != &mine) p->wake.notify_one();
            // The freed slot goes to the oldest write still queued.
            if (!m_queue.empty()) m_queue.front()->wake.notify_one();
            continue;
        }
        mine.wake.wait(lock);
    }
    lock.unlock();
    return m_runner.one(w);
}

// Oldest first; a second write for a device already taken waits for the next
// batch, in its place: one statement cannot change a row twice.
std::vector<WriteCombiner::Pending*> WriteCombiner::take() {
    std::vector<Pending*> batch;
    std::unordered_set<std::string_view> devices;
    for (auto it = m_queue.begin(); it != m_queue.end() && batch.size() < m_maxBatch;) {
        if (devices.insert((*it)->write->did).second) {
            (*it)->state = State::taken;
            batch.push_back(*it);
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    return batch;
}

// Runs without the lock; the outcomes are set under it and announced by the
// caller (each owner is woken alone: no herd of threads per batch).
void WriteCombiner::run(const std::vector<Pending*>& batch) {
    if (batch.size() == 1) {
        bool recorded = false;
        std::exception_ptr error;
        try {
            recorded = m_runner.one(*batch[0]->write);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(m_mutex);
        batch[0]->recorded = recorded;
        batch[0]->error = error;
        batch[0]->state = State::done;
        return;
    }
    std::vector<const ScoreWrite*> writes;
    writes.reserve(batch.size());
    for (const Pending* p : batch) writes.push_back(p->write);
    std::vector<bool> recorded;
    bool failed = false;
    try {
        recorded = m_runner.batch(writes);
        failed = recorded.size() != batch.size();
    } catch (const std::exception&) {
        failed = true;  // each write learns its own fate alone
    }
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < batch.size(); ++i) {
        batch[i]->state = failed ? State::retryAlone : State::done;
        batch[i]->recorded = !failed && recorded[i];
    }
}

}  // namespace service
