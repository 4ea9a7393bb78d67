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
            std::vector<Outcome> outcomes = run(batch);
            lock.lock();
            --m_running;
            // Set and announced under one hold of the lock: an owner that
            // wakes early (a spurious wake-up) cannot see its outcome and
            // return, taking its Pending with it, before it is notified.
            for (size_t i = 0; i < batch.size(); ++i) {
                Pending* p = batch[i];
                p->state = outcomes[i].retryAlone ? State::retryAlone : State::done;
                p->recorded = outcomes[i].recorded;
                p->error = std::move(outcomes[i].error);
                if (p != &mine) p->wake.notify_one();
            }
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

// Runs without the lock; the caller sets the outcomes and wakes their owners.
std::vector<WriteCombiner::Outcome> WriteCombiner::run(const std::vector<Pending*>& batch) {
    std::vector<Outcome> outcomes(batch.size());
    if (batch.size() == 1) {
        try {
            outcomes[0].recorded = m_runner.one(*batch[0]->write);
        } catch (...) {
            outcomes[0].error = std::current_exception();
        }
        return outcomes;
    }
    std::vector<const ScoreWrite*> writes;
    writes.reserve(batch.size());
    for (const Pending* p : batch) writes.push_back(p->write);
    std::vector<bool> recorded;
    bool failed = false;
    try {
        recorded = m_runner.batch(writes);
        failed = recorded.size() != batch.size();
    } catch (...) {
        failed = true;  // each write learns its own fate alone
    }
    for (size_t i = 0; i < batch.size(); ++i) {
        outcomes[i].retryAlone = failed;
        outcomes[i].recorded = !failed && recorded[i];
    }
    return outcomes;
}

}  // namespace service
