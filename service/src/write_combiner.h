// Concurrent score writes of one instance sent to the database together: a
// write waits in a queue, a waiting thread takes what has queued (at most
// maxBatch, one write per device) and runs it as one statement, and each
// write is answered only once that statement has committed. A queue that
// holds one write runs it alone, in the same slot. A batch that fails (one write's data, a
// lost connection, a deadlock) fails none of its writes: each runs again
// alone, on its own thread, and gets its own answer.
//
// Used on PostgreSQL, where every write inserting at the end of the log and
// its index made concurrent backends queue on the same pages: a few
// batches at a time insert many rows each instead.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "service/store.h"

namespace service {

class WriteCombiner {
public:
    struct Runner {
        // Writes all in one statement (one device each); for each, whether it
        // was recorded. Throws when the statement failed: then nothing was.
        std::function<std::vector<bool>(const std::vector<const ScoreWrite*>& writes)> batch;
        // One write alone, as without a combiner.
        std::function<bool(const ScoreWrite& write)> one;
    };

    // inFlight: batches running at once (each holds a connection).
    WriteCombiner(Runner runner, size_t maxBatch, size_t inFlight);

    // Blocks until the write committed; throws what runner.one throws.
    bool write(const ScoreWrite& write);

    // Writes queued and not yet taken into a batch (for tests).
    size_t waiting();

private:
    enum class State { queued, taken, done, retryAlone };
    struct Pending {
        const ScoreWrite* write;
        State state = State::queued;
        bool recorded = false;
        std::exception_ptr error;  // from a write run alone
        std::condition_variable wake;  // its owner waits here only
    };

    struct Outcome {
        bool retryAlone = false, recorded = false;
        std::exception_ptr error;
    };

    std::vector<Pending*> take();
    std::vector<Outcome> run(const std::vector<Pending*>& batch);

    Runner m_runner;
    const size_t m_maxBatch, m_inFlight;
    std::mutex m_mutex;
    std::deque<Pending*> m_queue;
    size_t m_running = 0;
};

}  // namespace service
