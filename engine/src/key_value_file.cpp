// The SQLite file behind a store: opening (and refusing) a file, loading it
// into the in-memory mirror, and one committed statement per set. It never
// deletes or rewrites a file it could not open: the user's data stays there.
#include "key_value_file.h"

#include <sqlite3.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>  // rename
#include <cstring>
#include <ctime>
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

// A path in a log line: control bytes shown as \xNN, so a folder name cannot
// forge lines.
std::string logSafe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// A path inside a "file:" URI: everything but plain characters percent-encoded.
std::string uriPath(const std::string& path) {
    std::string out;
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '/' || c == '.' || c == '-' || c == '_') {
            out.push_back(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", u);
            out += hex;
        }
    }
    return out;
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
    std::vector<std::string> absent;  // companions a failed open may make
    std::error_code ec;
    for (const char* suffix : {"-wal", "-shm"})
        if (!m_def.path.empty() && !fs::exists(m_def.path + suffix, ec)) absent.push_back(m_def.path + suffix);
    const Opened opened = open(Access::ReadWrite);
    if (opened.failure == Failure::None) return;
    close();
    if (opened.failure == Failure::Damaged) {
        if (!startFresh(opened.why)) close();  // it says why itself
        return;
    }
    if (opened.failure == Failure::Unwritable && openReadOnly(absent)) return;
    close();
    logDebug("%s: cannot open %s (%s); keeping values in memory", m_def.label, logSafe(m_def.path).c_str(),
             logSafe(opened.why).c_str());
}

// A value whose write failed gets its last chance here.
KeyValueFile::~KeyValueFile() { writeDirty(); }

void KeyValueFile::close() {
    m_begin.reset();
    m_commit.reset();
    m_delete.reset();
    m_upsert.reset();
    m_db.reset();
}

// What the last failed call on the connection says about the file: damaged
// bytes, a file or folder we may not write, or anything else.
KeyValueFile::Opened KeyValueFile::classify(const char* fallbackWhy) const {
    if (!m_db) return {Failure::Unusable, fallbackWhy};
    const int code = sqlite3_errcode(m_db.get()) & 0xff;
    const std::string why = sqlite3_errmsg(m_db.get());
    switch (code) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return {Failure::Damaged, why};
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return {Failure::Unwritable, why};
        default:
            return {Failure::Unusable, why};
    }
}

KeyValueFile::Opened KeyValueFile::open(Access access) {
    if (m_def.path.empty()) return {Failure::Unusable, "no file name"};
    const bool writing = access == Access::ReadWrite;
    if (writing) {
        if (auto err = makeParentFolders(fs::path(m_def.path).parent_path(), m_def.ownerOnly); !err.empty())
            return {Failure::Unusable, err};
        if (m_def.ownerOnly)
            if (auto err = tightenStoreFiles(m_def.path); !err.empty()) {
                // A file we may read but not change is still read.
                std::error_code ec;
                return {fs::is_regular_file(m_def.path, ec) ? Failure::Unwritable : Failure::Unusable, err};
            }
    }

    std::error_code ec;
    const bool hasLeftoverLog = fs::file_size(m_def.path + "-wal", ec) > 0 && !ec;
    sqlite3* raw = nullptr;
    int rc = SQLITE_OK;
    if (access == Access::Immutable) {
        // Read straight from the file, with no lock or index file beside it:
        // the only way to read a WAL file in a folder we cannot write.
        rc = sqlite3_open_v2(("file:" + uriPath(m_def.path) + "?immutable=1").c_str(), &raw,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    } else {
        rc = sqlite3_open_v2(m_def.path.c_str(), &raw,
                             writing ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY, nullptr);
    }
    m_db.reset(raw);
    if (rc != SQLITE_OK) return classify(sqlite3_errstr(rc));
    sqlite3_busy_timeout(m_db.get(), kBusyTimeoutMs);
    // Until the file has passed its check, closing must not checkpoint: that
    // would copy a crashed run's log into a file we are refusing. (Without
    // such a log the checkpoint is empty and cleans up the log it made.)
    if (hasLeftoverLog || !writing) sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Check before the first write: a damaged file must be kept exactly as it
    // was, and switching to WAL or creating the table would write to it.
    Statement check;
    if (!prepare("PRAGMA quick_check", check)) return classify("cannot check the file");
    if (sqlite3_step(check.get()) != SQLITE_ROW) return classify("cannot check the file");
    const auto* verdict = sqlite3_column_text(check.get(), 0);
    if (verdict == nullptr || std::strcmp(reinterpret_cast<const char*>(verdict), "ok") != 0)
        return {Failure::Damaged, "database disk image is malformed"};
    check.reset();
    if (!writing) return readRows() ? Opened{} : classify("cannot read the file");
    if (sqlite3_db_readonly(m_db.get(), "main") == 1) return {Failure::Unwritable, "file is read-only"};
    sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    // WAL with synchronous=NORMAL: a commit is in the log (in the OS's cache)
    // before the statement returns, so every committed set survives a crash
    // of the program without an fsync per set. Only a power loss can take
    // back the last commits, and even then the file stays consistent.
    // secure_delete: a removed credential must not linger in free pages,
    // whatever this SQLite build's default is.
    const char* setup =
        "PRAGMA secure_delete=ON;"
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, type INTEGER, value);";
    if (sqlite3_exec(m_db.get(), setup, nullptr, nullptr, nullptr) != SQLITE_OK)
        return classify("cannot prepare the file");
    // An upsert rewrites the row in place; REPLACE would also move its index entry.
    if (!prepare("INSERT INTO kv(key, type, value) VALUES(?1, ?2, ?3) "
                 "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                 m_upsert) ||
        !prepare("DELETE FROM kv WHERE key = ?1", m_delete) || !prepare("BEGIN IMMEDIATE", m_begin) ||
        !prepare("COMMIT", m_commit))
        return classify("cannot prepare the file");
    return readRows() ? Opened{} : classify("cannot read the file");
}

bool KeyValueFile::readRows() {
    Statement rows;
    if (!prepare("SELECT key, type, value FROM kv", rows)) {
        // A read-only file that never got its table holds nothing yet.
        return m_isReadOnly && sqlite3_errcode(m_db.get()) == SQLITE_ERROR;
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
        StoredValue value;
        if (decodeRow(rows.get(), value))
            m_values.insert_or_assign(columnBytes(rows.get(), 0), Entry{std::move(value), true});
    }
    // Rows read before a failure stay in the mirror: they are the user's.
    return step == SQLITE_DONE;
}

// The damaged file (and the log and index beside it) keep their bytes under a
// new name with the time in it, where the player or a tool can still recover
// them; the store goes on in a fresh file. Values already read stay and are
// written to the new file.
bool KeyValueFile::startFresh(const std::string& why) {
    m_wasDamaged = true;
    char stamp[32] = "unknown-time";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string aside = m_def.path + ".damaged-" + stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec); ++n) aside = m_def.path + ".damaged-" + stamp + "-" + std::to_string(n);
    if (::rename(m_def.path.c_str(), aside.c_str()) != 0) {
        logDebug("%s: %s is damaged (%s) and cannot be moved aside (%s); keeping values in memory", m_def.label,
                 logSafe(m_def.path).c_str(), logSafe(why).c_str(), std::strerror(errno));
        return false;
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (fs::exists(m_def.path + suffix, ec)) ::rename((m_def.path + suffix).c_str(), (aside + suffix).c_str());
    logDebug("%s: %s is damaged (%s); moved it to %s and started a new file", m_def.label,
             logSafe(m_def.path).c_str(), logSafe(why).c_str(), logSafe(aside).c_str());
    for (auto& entry : m_values) entry.second.isOnDisk = false;
    m_hasDirty = !m_values.empty();
    const Opened fresh = open(Access::ReadWrite);
    if (fresh.failure != Failure::None) {
        close();
        logDebug("%s: cannot start a new %s (%s); keeping values in memory", m_def.label,
                 logSafe(m_def.path).c_str(), logSafe(fresh.why).c_str());
        return false;
    }
    writeDirty();
    return true;
}

// A file we may read but not write: its values count, new ones stay in memory.
bool KeyValueFile::openReadOnly(const std::vector<std::string>& made) {
    m_isReadOnly = true;
    // Reading a WAL file may make its index and log beside it; the mirror
    // holds everything, so the file is closed at once and what the read made
    // goes with it (a later, writable run must not find them read-only).
    std::error_code ec;
    for (const Access access : {Access::ReadOnly, Access::Immutable}) {
        const bool ok = open(access).failure == Failure::None;
        close();
        if (!ok) continue;
        for (const auto& file : made)
            if (fs::exists(file, ec)) fs::remove(file, ec);
        logDebug("%s: %s is read-only; its values are read, changes are kept in memory", m_def.label,
                 logSafe(m_def.path).c_str());
        return true;
    }
    m_isReadOnly = false;
    return false;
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

bool KeyValueFile::set(const std::string& key, StoredValue value) {
    auto it = m_values.find(key);
    // The game sets the same scores again and again; a value the file already
    // holds needs no write.
    if (it != m_values.end() && it->second.isOnDisk && sameValue(it->second.value, value))
        return m_groupDepth == 0;
    m_unremoved.erase(key);
    const bool onDisk = write(key, value);
    if (it != m_values.end())
        it->second = Entry{std::move(value), onDisk};
    else
        m_values.emplace(key, Entry{std::move(value), onDisk});
    if (!onDisk) {
        m_hasDirty = true;
        return false;
    }
    if (m_groupDepth > 0) return false;
    writeDirty();
    return true;
}

void KeyValueFile::remove(const std::string& key) {
    m_values.erase(key);
    if (!m_db || m_isReadOnly) return;
    if (erase(key)) {
        m_unremoved.erase(key);
        if (m_groupDepth > 0) m_groupRemoved.push_back(key);
    } else {
        m_unremoved.insert(key);
        m_hasDirty = true;
    }
}

void KeyValueFile::beginGroup() {
    // The transaction starts lazily, so a group that sets nothing new costs nothing.
    ++m_groupDepth;
}

void KeyValueFile::endGroup() {
    if (m_groupDepth == 0) return;
    if (--m_groupDepth > 0) return;
    m_groupFailed = false;
    if (!m_groupOpen) return;
    m_groupOpen = false;
    if (run(m_commit.get())) {
        m_groupRemoved.clear();
        writeDirty();
        return;
    }
    sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    // Nothing of the group reached the file: write every value again next time.
    for (auto& entry : m_values) entry.second.isOnDisk = false;
    for (auto& key : m_groupRemoved) m_unremoved.insert(std::move(key));
    m_groupRemoved.clear();
    m_hasDirty = true;
}

// One transaction: what a failed group changed together (a settled exchange
// and its credits) reaches the file together, or not at all.
void KeyValueFile::writeDirty() {
    if (!m_hasDirty || !m_db || m_isReadOnly || m_groupDepth > 0) return;
    if (!run(m_begin.get())) return;
    bool ok = true;
    for (const auto& key : m_unremoved)
        if (!(ok = erase(key))) break;
    std::vector<Entry*> written;
    for (auto it = m_values.begin(); ok && it != m_values.end(); ++it) {
        if (it->second.isOnDisk) continue;
        ok = write(it->first, it->second.value);
        written.push_back(&it->second);
    }
    if (!ok || !run(m_commit.get())) {
        sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    m_unremoved.clear();
    for (Entry* entry : written) entry->isOnDisk = true;
    m_hasDirty = false;
}

bool KeyValueFile::joinGroup() {
    if (m_groupDepth == 0 || m_groupOpen) return true;
    // Once BEGIN has failed, the rest of the group neither waits for the lock
    // again nor reaches the file piecemeal outside the group's transaction.
    if (m_groupFailed) return false;
    m_groupOpen = run(m_begin.get());
    m_groupFailed = !m_groupOpen;
    return m_groupOpen;
}

bool KeyValueFile::write(const std::string& key, const StoredValue& value) {
    if (!m_db || m_isReadOnly || !joinGroup()) return false;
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
    if (!m_db || m_isReadOnly || s == nullptr || !joinGroup()) return false;
    sqlite3_bind_text64(s, 1, key.data(), key.size(), kBorrowed, SQLITE_UTF8);
    return run(s);
}

bool KeyValueFile::run(sqlite3_stmt* stmt) {
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    // Logged once until a write succeeds again, never with the value.
    if (!ok && !m_isFailingWrites)
        logDebug("%s: cannot write %s (%s); keeping changes in memory until a write succeeds", m_def.label,
                 logSafe(m_def.path).c_str(), sqlite3_errmsg(m_db.get()));
    m_isFailingWrites = !ok;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);  // the borrowed bytes die with the caller
    return ok;
}

}  // namespace engine
