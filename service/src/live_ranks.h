// Answers ranks and lists from RankMemory, never staler than the request:
// before each answer the change-log entries this instance has not seen are
// applied. Concurrent requests share one log read, as long as it began after
// they arrived, so a write acknowledged anywhere before a request arrived is
// in its answer. Boards load from the database the first time they are
// asked for. The database side (the store's SQL) comes in as two functions.
//
// Cursor: a position in the log such that every entry this instance still
// needs lies at or after it (the engine's Source decides what a position is:
// an id, or a transaction id). A board loaded at position p needs the entries
// from p on, so the cursor moves back to p when p is the earlier.
//
// Version: where the engine can tell cheaply that nothing was committed since
// a moment (SQLite's data_version), the log read is skipped while nothing
// was, and listNow() answers without touching the log or waiting for a lock,
// so it can run on an I/O thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <shared_mutex>

#include "rank_memory.h"

namespace service {

class LiveRanks {
public:
    struct Changes {
        std::vector<LogEntry> entries;
        int64_t next = 0;   // the cursor after applying them
        bool lost = false;  // the log was trimmed past the cursor: start again
    };
    struct Source {
        // Reads a board into `load`; returns the log position its snapshot stands at.
        std::function<int64_t(const std::string& game, const std::string& period, RankMemory::Load& load)> load;
        std::function<Changes(int64_t cursor)> read;
        // A number that changes whenever anything was committed since it was
        // last taken; none when it cannot be told without waiting. May be empty.
        std::function<std::optional<int64_t>()> version;
    };

    explicit LiveRanks(Source source);

    ScoreList list(const ListQuery& query);
    // The answer when it needs no waiting: the board is loaded and nothing
    // was committed since the last log read. Otherwise none (ask list()).
    // `arrived`: when the request came; the check that nothing was committed
    // began after it (one check serves the requests that came before it began).
    std::optional<ScoreList> listNow(const ListQuery& query, std::chrono::steady_clock::time_point arrived);
    std::optional<int64_t> rank(const std::string& game, const std::string& period, const std::string& did);

private:
    template <typename F>
    auto answer(const std::string& game, const std::string& period, F&& f);
    // False when the board has no rows (then it is not kept).
    bool ensure(const std::string& game, const std::string& period);
    void refresh();
    void readOnce();
    // True when the memory is current at the version just taken.
    bool currentAt(std::optional<int64_t> version);
    std::optional<int64_t> versionSince(std::chrono::steady_clock::time_point since);

    // Boards kept at most (games × three periods); past it the memory starts
    // afresh. Real traffic asks for a handful.
    static constexpr size_t kMaxBoards = 1024;

    Source m_source;

    std::shared_mutex m_mutex;  // guards the memory and the cursor
    RankMemory m_memory;
    int64_t m_cursor = 0;
    uint64_t m_generation = 0;  // bumped whenever a load or a restart moved the cursor
    // The version taken before the last log read began, and the generation
    // that read brought current: while both still hold, no read is needed.
    std::optional<int64_t> m_readVersion;
    uint64_t m_readGeneration = 0;

    std::mutex m_checkMutex;  // the last version check, shared
    std::chrono::steady_clock::time_point m_checkBegan;
    std::optional<int64_t> m_checkVersion;

    std::mutex m_loadMutex;  // one board loads at a time

    std::mutex m_readMutex;  // the shared log read
    std::condition_variable m_readDone;
    uint64_t m_readsStarted = 0, m_readsFinished = 0;
    bool m_reading = false;
    std::exception_ptr m_readFailure;
};

}  // namespace service
