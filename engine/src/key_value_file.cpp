// The SQLite file behind a store: opening (and refusing) a file, loading it
// into the in-memory mirror, and one committed statement per set. It never
// deletes or rewrites a file it could not open: the user's data stays there.
#include "key_value_file.h"

#include <sqlite3.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include <fcntl.h>     // open() for the owner-only file
#include <sys/stat.h>  // mkdir, fchmod
#include <unistd.h>    // close

#include "engine/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// SQLITE_STATIC without its C-style cast: the bound bytes outlive the step.
constexpr sqlite3_destructor_type kBorrowed = nullptr;

// Another process (a second run, a test's child) may hold the write lock for
// a moment; waiting a little beats losing the set.
constexpr int kBusyTimeoutMs = 2000;

constexpr mode_t kOwnerFolder = 0700;
constexpr mode_t kOwnerFile = 0600;

std::string errnoText(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Folders created here for secrets get 0700 (chmod after mkdir, so the umask
// cannot widen or narrow it); folders that already exist are left alone,
// they may be the user's own.
std::string makeParentFolders(const fs::path& parent, bool ownerOnly) {
    if (parent.empty()) return {};
    std::error_code ec;
    if (!ownerOnly) {
        fs::create_directories(parent, ec);
        return ec ? "cannot create folder " + parent.string() + ": " + ec.message() : std::string();
    }
    fs::path partial;
    for (const auto& part : parent) {
        partial /= part;
        if (fs::is_directory(partial, ec)) continue;
        const std::string p = partial.string();
        if (::mkdir(p.c_str(), kOwnerFolder) != 0) {
            // Lost a race to another creator: fine. A file in the way: refused,
            // and its mode is not ours to change.
            if (errno == EEXIST && fs::is_directory(partial, ec)) continue;
            return errnoText("cannot create folder", p);
        }
        if (::chmod(p.c_str(), kOwnerFolder) != 0) return errnoText("cannot protect folder", p);
    }
    return {};
}

// A file made here gets exactly 0600 (chmod after create: the umask may have
// narrowed it too); an existing one loses every bit beyond owner read and
// write. With `create` false a missing file is fine.
std::string tightenFile(const std::string& path, bool create) {
    int fd = create ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_CREAT | O_EXCL, kOwnerFile) : -1;
    const bool created = fd >= 0;
    if (!created) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return !create && errno == ENOENT ? std::string() : errnoText("cannot open", path);
    struct stat st {};
    std::string err;
    if (::fstat(fd, &st) != 0) {
        err = errnoText("cannot inspect", path);
    } else {
        const mode_t wanted = created ? kOwnerFile : st.st_mode & kOwnerFile;
        if ((st.st_mode & 07777) != wanted && ::fchmod(fd, wanted) != 0) err = errnoText("cannot protect", path);
    }
    ::close(fd);
    return err;
}

// SQLite gives its journals the database file's mode, so once the main file is
// 0600 new journals are too; leftovers from an older, wider file are fixed.
std::string tightenStoreFiles(const std::string& path) {
    if (auto err = tightenFile(path, true); !err.empty()) return err;
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (auto err = tightenFile(path + suffix, false); !err.empty()) return err;
    return {};
}

bool sameValue(const StoredValue& a, const StoredValue& b) {
    if (a.type != b.type || a.data.index() != b.data.index()) return false;
    // Bitwise, so that -0.0 replaces 0.0 and NaN compares equal to itself.
    if (const auto* d = std::get_if<double>(&a.data))
        return std::bit_cast<uint64_t>(*d) == std::bit_cast<uint64_t>(std::get<double>(b.data));
    return a.data == b.data;
}

std::string columnBytes(sqlite3_stmt* stmt, int column) {
    const void* bytes = sqlite3_column_blob(stmt, column);
    const int size = sqlite3_column_bytes(stmt, column);
    if (bytes == nullptr || size <= 0) return {};  // a zero-length blob comes back as null
    return {static_cast<const char*>(bytes), static_cast<size_t>(size)};
}

// A row as the file holds it. The storage class decides the value; the type
// tag only tells int from bool and double from float, so a row edited by hand
// still reads sensibly. Null is what SQLite makes of a NaN double.
bool decodeRow(sqlite3_stmt* stmt, StoredValue& out) {
    const auto tag = static_cast<ValueType>(sqlite3_column_int(stmt, 1));
    switch (sqlite3_column_type(stmt, 2)) {
        case SQLITE_INTEGER:
            out = {tag == ValueType::Bool ? ValueType::Bool : ValueType::Int, sqlite3_column_int64(stmt, 2)};
            return true;
        case SQLITE_FLOAT:
            out = {tag == ValueType::Float ? ValueType::Float : ValueType::Double, sqlite3_column_double(stmt, 2)};
            return true;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            out = {ValueType::Text, columnBytes(stmt, 2)};
            return true;
        default:
            if (tag != ValueType::Double && tag != ValueType::Float) return false;
            out = {tag, std::numeric_limits<double>::quiet_NaN()};
            return true;
    }
}

}  // namespace

void KeyValueFile::DbCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void KeyValueFile::StatementFinalizer::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

KeyValueFile::KeyValueFile(KeyValueFileDef def) : m_def(std::move(def)) {
    if (const std::string why = open(); !why.empty()) {
        m_delete.reset();
        m_upsert.reset();
        m_db.reset();
        logDebug("%s: cannot open %s (%s); keeping values in memory", m_def.label, m_def.path.c_str(),
                 why.c_str());
    }
}

KeyValueFile::~KeyValueFile() = default;

std::string KeyValueFile::open() {
    if (m_def.path.empty()) return "no file name";
    if (auto err = makeParentFolders(fs::path(m_def.path).parent_path(), m_def.ownerOnly); !err.empty())
        return err;
    if (m_def.ownerOnly)
        if (auto err = tightenStoreFiles(m_def.path); !err.empty()) return err;

    std::error_code ec;
    const bool hasLeftoverLog = fs::file_size(m_def.path + "-wal", ec) > 0 && !ec;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(m_def.path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    m_db.reset(raw);
    if (rc != SQLITE_OK) return m_db ? sqlite3_errmsg(m_db.get()) : sqlite3_errstr(rc);
    sqlite3_busy_timeout(m_db.get(), kBusyTimeoutMs);
    // Until the file has passed its check, closing must not checkpoint: that
    // would copy a crashed run's log into a file we are refusing. (Without
    // such a log the checkpoint is empty and cleans up the log it made.)
    if (hasLeftoverLog) sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Check before the first write: a damaged file must be left exactly as it
    // was, and switching to WAL or creating the table would write to it.
    Statement check;
    if (!prepare("PRAGMA quick_check", check)) return sqlite3_errmsg(m_db.get());
    if (sqlite3_step(check.get()) != SQLITE_ROW) return sqlite3_errmsg(m_db.get());
    const auto* verdict = sqlite3_column_text(check.get(), 0);
    if (verdict == nullptr || std::strcmp(reinterpret_cast<const char*>(verdict), "ok") != 0)
        return "database disk image is malformed";
    check.reset();
    if (sqlite3_db_readonly(m_db.get(), "main") == 1) return "file is read-only";
    sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    // WAL with synchronous=NORMAL: a commit is in the log (in the OS's cache)
    // before the statement returns, so every committed set survives a crash
    // of the program without an fsync per set. Only a power loss can take
    // back the last commits, and even then the file stays consistent.
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, type INTEGER, value);";
    if (sqlite3_exec(m_db.get(), setup, nullptr, nullptr, nullptr) != SQLITE_OK) return sqlite3_errmsg(m_db.get());
    // An upsert rewrites the row in place; REPLACE would also move its index entry.
    if (!prepare("INSERT INTO kv(key, type, value) VALUES(?1, ?2, ?3) "
                 "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                 m_upsert) ||
        !prepare("DELETE FROM kv WHERE key = ?1", m_delete) || !prepare("BEGIN IMMEDIATE", m_begin) ||
        !prepare("COMMIT", m_commit))
        return sqlite3_errmsg(m_db.get());

    Statement rows;
    if (!prepare("SELECT key, type, value FROM kv", rows)) return sqlite3_errmsg(m_db.get());
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
        StoredValue value;
        if (decodeRow(rows.get(), value))
            m_values.insert_or_assign(columnBytes(rows.get(), 0), Entry{std::move(value), true});
    }
    // Rows read before a failure stay in the mirror: they are the user's.
    return step == SQLITE_DONE ? std::string() : sqlite3_errmsg(m_db.get());
}

bool KeyValueFile::prepare(const char* sql, Statement& out) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(m_db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    out.reset(raw);
    return rc == SQLITE_OK && raw != nullptr;
}

const StoredValue* KeyValueFile::find(const std::string& key) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second.value;
}

void KeyValueFile::set(const std::string& key, StoredValue value) {
    auto it = m_values.find(key);
    // The game sets the same scores again and again; a value the file already
    // holds needs no write.
    if (it != m_values.end() && it->second.isOnDisk && sameValue(it->second.value, value)) return;
    const bool onDisk = write(key, value);
    if (it != m_values.end())
        it->second = Entry{std::move(value), onDisk};
    else
        m_values.emplace(key, Entry{std::move(value), onDisk});
}

void KeyValueFile::remove(const std::string& key) {
    m_values.erase(key);
    if (m_db) erase(key);
}

void KeyValueFile::beginGroup() {
    // The transaction starts lazily, so a group that sets nothing new costs nothing.
    ++m_groupDepth;
}

void KeyValueFile::endGroup() {
    if (m_groupDepth == 0) return;
    if (--m_groupDepth > 0 || !m_groupOpen) return;
    m_groupOpen = false;
    if (run(m_commit.get())) return;
    sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    // Nothing of the group reached the file: write every value again next time.
    for (auto& entry : m_values) entry.second.isOnDisk = false;
}

bool KeyValueFile::write(const std::string& key, const StoredValue& value) {
    if (!m_db) return false;
    if (m_groupDepth > 0 && !m_groupOpen) m_groupOpen = run(m_begin.get());
    sqlite3_stmt* s = m_upsert.get();
    sqlite3_bind_text64(s, 1, key.data(), key.size(), kBorrowed, SQLITE_UTF8);
    sqlite3_bind_int(s, 2, static_cast<int>(value.type));
    if (const auto* i = std::get_if<int64_t>(&value.data)) {
        sqlite3_bind_int64(s, 3, *i);
    } else if (const auto* d = std::get_if<double>(&value.data)) {
        sqlite3_bind_double(s, 3, *d);
    } else {  // a blob keeps every byte, zero bytes included, at any length
        const auto& text = std::get<std::string>(value.data);
        sqlite3_bind_blob64(s, 3, text.data(), text.size(), kBorrowed);
    }
    return run(s);
}

bool KeyValueFile::erase(const std::string& key) {
    sqlite3_stmt* s = m_delete.get();
    sqlite3_bind_text64(s, 1, key.data(), key.size(), kBorrowed, SQLITE_UTF8);
    return run(s);
}

bool KeyValueFile::run(sqlite3_stmt* stmt) {
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    // Logged once until a write succeeds again, never with the value.
    if (!ok && !m_isFailingWrites)
        logDebug("%s: cannot write %s (%s); keeping changes in memory", m_def.label, m_def.path.c_str(),
                 sqlite3_errmsg(m_db.get()));
    m_isFailingWrites = !ok;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);  // the borrowed bytes die with the caller
    return ok;
}

}  // namespace engine
