// The SQLite file behind a key-value store (the user defaults, the secrets):
// typed values by key, mirrored in memory so reads never touch the disk, and
// every set written at once as its own committed statement. A value whose
// write failed stays dirty and is written with the next commit or at close.
// A file that can be read but not written is read, and new values live in
// memory; a damaged file is moved aside and a fresh one started; a place
// that cannot hold a file at all leaves the store working from the mirror.
// Internal to the engine: nothing outside engine/src sees SQLite.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Stored in the `type` column; the numbers are part of the file format.
enum class ValueType : int { Int = 1, Double = 2, Float = 3, Bool = 4, Text = 5 };

struct StoredValue {
    ValueType type = ValueType::Int;
    // Int and Bool hold int64_t, Double and Float hold double, Text a string
    // of any bytes (zero bytes included).
    std::variant<int64_t, double, std::string> data;
};

struct KeyValueFileDef {
    std::string path;
    const char* label = "UserDefault";  // names the store in its log lines
    // Secrets: folders we create get 0700, the file and its journals 0600,
    // whatever the umask, and a wider existing file is tightened.
    bool ownerOnly = false;
};

class KeyValueFile {
public:
    explicit KeyValueFile(KeyValueFileDef def);
    ~KeyValueFile();
    KeyValueFile(const KeyValueFile&) = delete;
    KeyValueFile& operator=(const KeyValueFile&) = delete;

    const StoredValue* find(const std::string& key) const;  // null when missing
    // True when the value is committed to the file (false inside a group,
    // whose commit comes at its end).
    bool set(const std::string& key, StoredValue value);
    void remove(const std::string& key);

    // Sets reach the file (false: memory only, or a read-only file).
    bool isPersistent() const { return m_db != nullptr && !m_isReadOnly; }
    // The file found at open was damaged (and moved aside when it could be).
    bool wasDamaged() const { return m_wasDamaged; }

    // Sets between begin and end share one transaction: one commit for all.
    // Nested groups join the outer one.
    void beginGroup();
    void endGroup();

private:
    struct DbCloser {
        void operator()(sqlite3* db) const;
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* stmt) const;
    };
    using Db = std::unique_ptr<sqlite3, DbCloser>;
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    struct Entry {
        StoredValue value;
        bool isOnDisk = false;  // the file holds this very value
    };

    // Why an open failed decides what happens next.
    enum class Failure { None, Damaged, Unwritable, Unusable };
    struct Opened {
        Failure failure = Failure::None;
        std::string why;
    };
    enum class Access { ReadWrite, ReadOnly, Immutable };

    Opened open(Access access);
    Opened classify(const char* fallbackWhy) const;
    void close();
    bool startFresh(const std::string& why);  // moves a damaged file aside, opens a new one
    bool openReadOnly(const std::vector<std::string>& made);
    bool prepare(const char* sql, Statement& out);
    bool readRows();
    bool write(const std::string& key, const StoredValue& value);
    bool erase(const std::string& key);
    bool joinGroup();              // false: a group whose transaction could not begin
    bool run(sqlite3_stmt* stmt);  // steps a write; false (and logged) on failure
    void writeDirty();             // what failed before, now, in one transaction

    KeyValueFileDef m_def;
    Db m_db;  // null: memory only
    Statement m_upsert;
    Statement m_delete;
    Statement m_begin;
    Statement m_commit;
    int m_groupDepth = 0;
    bool m_groupOpen = false;  // BEGIN ran for the current group
    bool m_groupFailed = false;  // BEGIN failed: the group's writes wait for writeDirty
    bool m_isReadOnly = false;  // the file is read; sets stay in memory
    bool m_wasDamaged = false;
    std::unordered_map<std::string, Entry> m_values;
    std::unordered_set<std::string> m_unremoved;  // removed in memory, still in the file
    std::vector<std::string> m_groupRemoved;      // removed in the open group (undone by a rollback)
    bool m_hasDirty = false;         // some value or removal has not reached the file
    bool m_isFailingWrites = false;  // a failure is logged once, not per set
};

}  // namespace engine
