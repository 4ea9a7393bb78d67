// The SQLite driver: one file in WAL mode, a connection per thread, every
// statement prepared once per connection. Writing transactions begin
// IMMEDIATE, so a writer takes the write lock first and never has to give up
// halfway; readers never wait for writers.
//
// Durability: a writing transaction returns from commit() only once the log
// holding it is on disk, which is what synchronous=FULL buys. FULL would sync
// inside COMMIT, under the write lock, one sync per write; here COMMIT only
// appends (synchronous=NORMAL) and the sync runs after the lock is given
// back, one for every write that committed meanwhile (group commit).
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>
#include <unordered_map>

#include "service/sql.h"

namespace service::sql {
namespace {

// "$12" -> "?12" outside quoted text: SQLite reads "$12" as a named parameter.
std::string toSqliteParams(std::string_view sql) {
    std::string out;
    out.reserve(sql.size());
    char quote = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '$' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            out.push_back('?');
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// One fsync of the write-ahead log for all the commits before it began.
class LogSync {
public:
    ~LogSync() {
        if (m_fd >= 0) ::close(m_fd);
    }

    // After a commit on `db`: returns once a sync that began after it is done.
    void wait(sqlite3* db) {
        std::unique_lock lock(m_mutex);
        const uint64_t mine = ++m_commits;
        while (m_synced < mine) {
            if (m_syncing) {
                m_done.wait(lock);
                continue;
            }
            m_syncing = true;
            const uint64_t upto = m_commits;
            if (m_fd < 0) m_fd = ::open(sqlite3_filename_wal(sqlite3_db_filename(db, "main")), O_RDWR | O_CLOEXEC);
            const int fd = m_fd;
            lock.unlock();
            const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
            lock.lock();
            m_syncing = false;
            m_done.notify_all();
            if (!synced) throw Error("cannot sync the database's write-ahead log");
            m_synced = std::max(m_synced, upto);
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    uint64_t m_commits = 0, m_synced = 0;
    bool m_syncing = false;
    int m_fd = -1;  // the log file stays while any connection is open, and the database keeps one
};

// One open SQLite connection and its prepared statements.
class Handle {
public:
    explicit Handle(const std::string& path) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
        if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            m_db = nullptr;
            throw Error("cannot open it: " + message);
        }
        try {
            sqlite3_busy_timeout(m_db, 5000);
            // WAL: a commit is one append; NORMAL syncs only at checkpoints, and
            // commit() syncs the log for the writes it answers (LogSync).
            run("PRAGMA journal_mode=WAL");
            run("PRAGMA synchronous=NORMAL");
            // Checkpoints (copying the log back into the file, with an fsync) run
            // on the database's own thread, not in a writer's commit under its lock.
            run("PRAGMA wal_autocheckpoint=0");
            // A log that once grew (readers holding old snapshots) is cut back
            // to this when it restarts.
            run("PRAGMA journal_size_limit=67108864");
            // Reads straight from the mapped file instead of a copy per connection.
            run("PRAGMA mmap_size=1073741824");
        } catch (...) {
            sqlite3_close(m_db);  // a destructor does not run for a constructor that throws
            throw;
        }
    }

    ~Handle() {
        for (auto& [sql, stmt] : m_statements) sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    sqlite3* db() const { return m_db; }

    Rows exec(std::string_view sql, std::span<const Value> params) {
        Rows rows;
        step(sql, params, [&rows](sqlite3_stmt* stmt) {
            Row row;
            const int n = sqlite3_column_count(stmt);
            row.columns.reserve(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_INTEGER: row.columns.emplace_back(int64_t{sqlite3_column_int64(stmt, c)}); break;
                    case SQLITE_FLOAT: row.columns.emplace_back(sqlite3_column_double(stmt, c)); break;
                    case SQLITE_NULL: row.columns.emplace_back(nullptr); break;
                    default: {
                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                        row.columns.emplace_back(std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
                    }
                }
            }
            rows.push_back(std::move(row));
        });
        return rows;
    }

    // `each` must not run this same statement again (it is the one prepared copy).
    void scan(std::string_view sql, std::span<const Value> params, const EachRow& each) {
        struct View final : RowView {
            sqlite3_stmt* stmt = nullptr;
            bool isNull(size_t i) const override { return sqlite3_column_type(stmt, column(i)) == SQLITE_NULL; }
            int64_t integer(size_t i) const override { return sqlite3_column_int64(stmt, column(i)); }
            double real(size_t i) const override { return sqlite3_column_double(stmt, column(i)); }
            std::string_view text(size_t i) const override {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column(i)));
                return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column(i))))
                            : std::string_view();
            }
            static int column(size_t i) { return static_cast<int>(i); }
        } view;
        step(sql, params, [&](sqlite3_stmt* stmt) {
            view.stmt = stmt;
            each(view);
        });
    }

    void run(const char* sql) {
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) fail(rc);
    }

private:
    template <typename F>
    void step(std::string_view sql, std::span<const Value> params, F&& onRow) {
        sqlite3_stmt* stmt = prepare(sql);
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{stmt};
        for (size_t i = 0; i < params.size(); ++i) bind(stmt, static_cast<int>(i + 1), params[i]);
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(rc);
            onRow(stmt);
        }
    }

    sqlite3_stmt* prepare(std::string_view sql) {
        const auto it = m_statements.find(sql);
        if (it != m_statements.end()) return it->second;
        const std::string text = toSqliteParams(sql);
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                                          &stmt, nullptr);
        if (rc != SQLITE_OK) fail(rc);
        m_statements.emplace(std::string(sql), stmt);
        return stmt;
    }

    void bind(sqlite3_stmt* stmt, int index, const Value& value) {
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(value)) rc = sqlite3_bind_null(stmt, index);
        else if (const auto* i = std::get_if<int64_t>(&value)) rc = sqlite3_bind_int64(stmt, index, *i);
        else if (const auto* d = std::get_if<double>(&value)) rc = sqlite3_bind_double(stmt, index, *d);
        else {
            const auto& s = std::get<std::string>(value);
            rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) fail(rc);
    }

    [[noreturn]] void fail(int rc) {
        const std::string message = sqlite3_errmsg(m_db);
        const int primary = rc & 0xFF;
        if (primary == SQLITE_CONSTRAINT) throw ConstraintError(message);
        throw Error(message, primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
    }

    sqlite3* m_db = nullptr;
    // Looked up by the caller's text without copying it.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, sqlite3_stmt*, Hash, std::equal_to<>> m_statements;
};

// Writing transactions of every connection run on one shared handle, one at
// a time: its page cache stays valid from one write to the next (a
// connection's cache is dropped whenever another one has written), so a
// write reads the B-tree pages it changes from memory, not from the log.
//
// Writes that queue behind each other share one SQLite transaction (a
// batch): each runs in a savepoint of it, so a write that fails undoes only
// its own changes, and the batch commits when nobody else waits to write.
// Committing appends every page a transaction changed to the log, and the
// pages most writes change (the log table's end, its index, the sequence)
// are appended once per batch instead of once per write. No write of a
// batch is answered before the batch is committed and its log synced; a
// batch that fails to commit fails every write in it, and none of them is
// in the file.
struct Batch {
    bool settled = false;
    std::string failure;  // why it did not commit, or empty
};

// What a database's connections share; held by each, so a connection may
// outlive the Database object it came from.
struct Writing {
    std::mutex mutex;  // held while a write runs statements on `handle`
    std::atomic<int> waiting{0};  // writes queued on `mutex`
    LogSync sync;
    std::unique_ptr<Handle> handle;
    std::shared_ptr<Batch> open;  // the batch `handle`'s transaction holds, if any
    int members = 0;              // writes in it
    std::mutex settledMutex;      // guards Batch::settled and failure
    std::condition_variable settledChange;

    // A write's place in the queue.
    std::unique_lock<std::mutex> enter() {
        ++waiting;
        std::unique_lock lock(mutex);
        --waiting;
        return lock;
    }

    // Under `mutex`: commits the open batch, if any, and wakes its writes.
    void settle() {
        if (!open) return;
        std::string failure;
        if (sqlite3_exec(handle->db(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            failure = std::string("cannot commit: ") + sqlite3_errmsg(handle->db());
            if (!sqlite3_get_autocommit(handle->db())) sqlite3_exec(handle->db(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        finish(std::move(failure));
    }

    // Under `mutex`: the open batch ends as `failure` says (committed when empty).
    void finish(std::string failure) {
        {
            std::lock_guard lock(settledMutex);
            open->settled = true;
            open->failure = std::move(failure);
        }
        settledChange.notify_all();
        open.reset();
        members = 0;
    }

    // A write is done with `handle`: the batch stays open for the next one
    // in the queue, or commits when nobody waits (or it is large enough).
    void leave(std::unique_lock<std::mutex>& lock) {
        constexpr int kMaxMembers = 64;
        if (open && (waiting == 0 || members >= kMaxMembers)) settle();
        lock.unlock();
    }

    // After leave(): until `batch` is committed; throws when it was not.
    void await(const std::shared_ptr<Batch>& batch) {
        std::unique_lock lock(settledMutex);
        settledChange.wait(lock, [&] { return batch->settled; });
        if (!batch->failure.empty()) throw Error(batch->failure);
    }
};

class SqliteConnection final : public Connection {
public:
    SqliteConnection(const std::string& path, std::shared_ptr<Writing> writing)
        : m_own(path), m_shared(std::move(writing)), m_writer(*m_shared->handle) {}

    Rows exec(std::string_view sql, std::span<const Value> params) override { return m_active->exec(sql, params); }
    void scan(std::string_view sql, std::span<const Value> params, const EachRow& each) override {
        m_active->scan(sql, params, each);
    }

    // Writers of this process queue on a mutex: SQLite's own busy wait sleeps
    // in steps of up to 100 ms, which under load is the whole latency. Other
    // processes on the same file still meet the busy time-out.
    void begin() override {
        Writing& w = *m_shared;
        auto lock = w.enter();
        try {
            if (!w.open) {
                m_writer.run("BEGIN IMMEDIATE");
                w.open = std::make_shared<Batch>();
            }
            m_writer.run("SAVEPOINT write");
        } catch (...) {
            w.leave(lock);
            throw;
        }
        ++w.members;
        m_batch = w.open;
        m_writing = std::move(lock);
        m_active = &m_writer;
    }
    void commit() override {
        m_writer.run("RELEASE write");  // on failure the store rolls back, which gives the handle back
        m_active = &m_own;
        const std::shared_ptr<Batch> batch = std::move(m_batch);
        m_shared->leave(m_writing);
        m_shared->await(batch);
        m_shared->sync.wait(m_writer.db());
    }
    void rollback() override {
        if (!m_writing) {
            // A read transaction (begun through exec) ends on the own handle.
            sqlite3_exec(m_own.db(), "ROLLBACK", nullptr, nullptr, nullptr);
            m_active = &m_own;
            return;
        }
        Writing& w = *m_shared;
        sqlite3* db = m_writer.db();
        if (!sqlite3_get_autocommit(db)) {
            // This write's changes only; the batch goes on.
            sqlite3_exec(db, "ROLLBACK TO write; RELEASE write", nullptr, nullptr, nullptr);
        } else if (w.open) {
            // Some errors (a full disk, an I/O error) end the whole transaction:
            // the writes before this one in the batch are gone too.
            w.finish("the transaction was rolled back: " + std::string(sqlite3_errmsg(db)));
        }
        m_batch.reset();
        m_active = &m_own;
        w.leave(m_writing);
    }
    bool ping() override {
        try {
            return !exec("SELECT 1", {}).empty();
        } catch (const Error&) {
            return false;
        }
    }

private:
    Handle m_own;  // reads
    std::shared_ptr<Writing> m_shared;
    Handle& m_writer;
    std::unique_lock<std::mutex> m_writing;
    std::shared_ptr<Batch> m_batch;  // the one this connection's write is in
    Handle* m_active = &m_own;
};

class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(std::string path) : m_path(std::move(path)) {}
    // After the first connection has put the file in WAL mode.
    void startCheckpoints() { m_checkpoints = std::thread([this] { checkpointLoop(); }); }
    ~SqliteDatabase() override {
        {
            std::lock_guard lock(m_stopMutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_checkpoints.joinable()) m_checkpoints.join();
    }
    std::unique_ptr<Connection> connect() override {
        {
            std::lock_guard lock(m_writing->mutex);
            if (!m_writing->handle) {
                m_writing->handle = std::make_unique<Handle>(m_path);
                // Only it writes, so its cache stays valid: room for the pages writes touch.
                m_writing->handle->run("PRAGMA cache_size=-65536");
                // Each write of a batch keeps the pages it changes for its
                // savepoint's undo: in memory, not in a temporary file.
                m_writing->handle->run("PRAGMA temp_store=MEMORY");
            }
        }
        return std::make_unique<SqliteConnection>(m_path, m_writing);
    }
    std::string engine() const override { return "sqlite"; }

private:
    // Copies the log back into the file often enough that it restarts from its
    // beginning instead of growing: a log that is overwritten in place costs
    // the writers' syncs no change of its size (no journal commit of the file
    // system), and it is never truncated, which took 20-30 ms under the lock.
    //
    // A checkpoint lets the next writer restart the log only once it has
    // copied every frame, which a steady stream of writes never lets a
    // passive one do. So: copy and sync the bulk outside the writers' queue,
    // then, in the queue, copy the few frames written meanwhile (a short
    // pause: the file's sync inside it has little left to write).
    void checkpointLoop() {
        sqlite3* db = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
        if (sqlite3_open_v2(m_path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return;
        }
        sqlite3_busy_timeout(db, 2000);
        // A connection checkpoints only once it has read the file and seen its WAL mode.
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_file* file = nullptr;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
        std::unique_lock lock(m_stopMutex);
        while (!m_wake.wait_for(lock, kCheckpointEvery, [this] { return m_stop; })) {
            int frames = 0;
            // `frames` is the log's length when it began; writers have added more since.
            if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, nullptr) != SQLITE_OK ||
                frames < kPauseFrames)
                continue;  // too short yet to pause writers for
            // What it copied reaches the disk now, not in the sync under the lock.
            if (file && file->pMethods) file->pMethods->xSync(file, SQLITE_SYNC_NORMAL | SQLITE_SYNC_DATAONLY);
            auto writing = m_writing->enter();
            // A batch begun before this checkpoint would keep the log from restarting.
            m_writing->settle();
            // Still passive: a reader on an old snapshot (a board loading)
            // makes it stop short rather than stall every writer.
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
        sqlite3_close(db);  // the last connection to close checkpoints whatever is left
    }

    static constexpr std::chrono::milliseconds kCheckpointEvery{100};
    // Log frames (4 KiB pages) worth a pause of the writers.
    static constexpr int kPauseFrames = 1024;

    std::string m_path;
    std::shared_ptr<Writing> m_writing = std::make_shared<Writing>();
    std::mutex m_stopMutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_checkpoints;
};

}  // namespace

std::unique_ptr<Database> openSqlite(const std::string& path) {
    auto db = std::make_unique<SqliteDatabase>(path);
    db->connect();  // fails now, not on the first request, when the file cannot be opened
    db->startCheckpoints();
    return db;
}

}  // namespace service::sql
