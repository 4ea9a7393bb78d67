#include "live_ranks.h"

#include <algorithm>

#include "service/sql.h"

namespace service {

LiveRanks::LiveRanks(Source source) : m_source(std::move(source)) {}

// Log first, then the board: a board loaded now is newer than the request,
// and one already there is current after the read. A restart (a trimmed log)
// between the two empties the memory: then once more.
template <typename F>
auto LiveRanks::answer(const std::string& game, const std::string& period, F&& f) {
    for (int attempt = 0;; ++attempt) {
        refresh();
        if (!ensure(game, period)) {
            static const RankMemory nothing;
            return f(nothing);
        }
        std::shared_lock lock(m_mutex);
        if (m_memory.has(game, period)) return f(m_memory);
        if (attempt == 3) throw sql::Error("the leaderboard kept reloading", true);
    }
}

ScoreList LiveRanks::list(const ListQuery& query) {
    return answer(query.game, query.period, [&](const RankMemory& m) { return m.list(query); });
}

std::optional<int64_t> LiveRanks::rank(const std::string& game, const std::string& period, const std::string& did) {
    return answer(game, period, [&](const RankMemory& m) { return m.rank(game, period, did); });
}

std::optional<ScoreList> LiveRanks::listNow(const ListQuery& query, std::chrono::steady_clock::time_point arrived) {
    if (!m_source.version) return std::nullopt;
    const std::optional<int64_t> version = versionSince(arrived);
    if (!version) return std::nullopt;
    // A writer holds the memory only briefly, except a board's install: then
    // the worker waits, not the I/O thread.
    std::shared_lock lock(m_mutex, std::try_to_lock);
    if (!lock || m_readVersion != version || m_readGeneration != m_generation || !m_memory.has(query.game, query.period))
        return std::nullopt;
    return m_memory.list(query);
}

std::optional<int64_t> LiveRanks::versionSince(std::chrono::steady_clock::time_point since) {
    {
        std::lock_guard lock(m_checkMutex);
        if (m_checkBegan > since) return m_checkVersion;
    }
    const auto began = std::chrono::steady_clock::now();
    const std::optional<int64_t> version = m_source.version();
    std::lock_guard lock(m_checkMutex);
    if (began > m_checkBegan) {
        m_checkBegan = began;
        m_checkVersion = version;
    }
    return version;
}

bool LiveRanks::currentAt(std::optional<int64_t> version) {
    if (!version) return false;
    std::shared_lock lock(m_mutex);
    return m_readVersion == version && m_readGeneration == m_generation && !m_memory.empty();
}

bool LiveRanks::ensure(const std::string& game, const std::string& period) {
    {
        std::shared_lock lock(m_mutex);
        if (m_memory.has(game, period)) return true;
    }
    std::lock_guard loading(m_loadMutex);
    bool known = false;
    {
        std::shared_lock lock(m_mutex);
        if (m_memory.has(game, period)) return true;
        known = m_memory.hasGame(game);
    }
    // Read and built without holding the memory: other boards keep answering.
    // Only loads add games, one at a time: a game missing now is missing at the install.
    RankMemory::Load load(known ? RankMemory::Load::For::knownGame : RankMemory::Load::For::newGame);
    const int64_t position = m_source.load(game, period, load);
    // An empty board is not kept: any game key can be asked for, and the
    // first score of one is read with the board on the next request.
    if (load.empty()) return false;
    load.finish();
    std::unique_lock lock(m_mutex);
    if (m_memory.boards() >= kMaxBoards) m_memory.clear();
    m_cursor = m_memory.empty() ? position : std::min(m_cursor, position);
    m_memory.install(game, period, std::move(load));
    ++m_generation;
    return true;
}

void LiveRanks::refresh() {
    // Nothing committed since the last read began: it is as good as a new one.
    if (m_source.version && currentAt(m_source.version())) return;
    std::unique_lock lock(m_readMutex);
    // The first read that starts after this request arrived.
    const uint64_t target = m_readsStarted + 1;
    while (m_readsFinished < target) {
        if (m_reading) {
            m_readDone.wait(lock);
            continue;
        }
        m_reading = true;
        const uint64_t mine = ++m_readsStarted;
        lock.unlock();
        std::exception_ptr failure;
        try {
            readOnce();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        m_reading = false;
        m_readsFinished = mine;
        m_readFailure = failure;
        m_readDone.notify_all();
    }
    if (m_readFailure) std::rethrow_exception(m_readFailure);
}

void LiveRanks::readOnce() {
    int64_t cursor = 0;
    uint64_t generation = 0;
    {
        std::shared_lock lock(m_mutex);
        if (m_memory.empty()) return;  // nothing loaded, nothing to keep current
        cursor = m_cursor;
        generation = m_generation;
    }
    // Taken before the read's snapshot: a commit after it changes it again.
    const std::optional<int64_t> version = m_source.version ? m_source.version() : std::nullopt;
    const Changes changes = m_source.read(cursor);
    std::unique_lock lock(m_mutex);
    if (generation != m_generation) {
        // A board loaded meanwhile set the cursor back: the entries are still
        // true (applying one twice is harmless), the cursor stays where it is.
        if (!changes.lost)
            for (const LogEntry& e : changes.entries) m_memory.apply(e);
        return;
    }
    if (changes.lost) {
        m_memory.clear();  // boards load again on demand
        ++m_generation;
        return;
    }
    for (const LogEntry& e : changes.entries) m_memory.apply(e);
    m_cursor = changes.next;
    m_readVersion = version;
    m_readGeneration = generation;
}

}  // namespace service
