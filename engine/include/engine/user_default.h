// The user-default store: typed values by key with defaults, kept in SQLite
// (WAL). Every set is its own committed transaction, so a crash of the program
// loses nothing already set. The secret store keeps credentials apart from the
// plain values, in its own owner-only file.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace engine {

class KeyValueFile;  // the SQLite file behind a store

class UserDefault {
public:
    // Opens (creating if needed) the store at `path`. A file that can be read
    // but not written is read and new values are kept in memory; a damaged
    // file is moved aside (its new name is logged) and a fresh one started;
    // a place that cannot hold the file leaves the store in memory. Each of
    // these is logged once, so the game still runs.
    explicit UserDefault(const std::string& path);
    ~UserDefault();
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    int getInt(const std::string& key, int def = 0) const;
    double getDouble(const std::string& key, double def = 0.0) const;
    float getFloat(const std::string& key, float def = 0.f) const;
    bool getBool(const std::string& key, bool def = false) const;
    std::string getString(const std::string& key, const std::string& def = {}) const;
    bool hasKey(const std::string& key) const;
    // The text under `key`; nothing when it is missing or holds a number.
    std::optional<std::string> getText(const std::string& key) const;

    void setInt(const std::string& key, int value);
    void setDouble(const std::string& key, double value);
    void setFloat(const std::string& key, float value);
    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);
    void remove(const std::string& key);

    bool isPersistent() const;  // false when sets stay in memory (read-only or no file)
    bool wasDamaged() const;    // the file found at open was damaged: a fresh one was started

    // Sets made while a Batch lives are committed together when it ends:
    // values that belong together (the three scores) cost one durable write.
    class Batch {
    public:
        explicit Batch(UserDefault& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        UserDefault& m_store;
    };
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::unique_ptr<KeyValueFile> m_file;
};

// Secrets (the player's "pwd"). On desktop: a separate SQLite file created
// with mode 0600 in a 0700 folder. On Android the host would keep them in the
// platform keystore-backed preferences; the interface is the same.
class SecretStore {
public:
    explicit SecretStore(const std::string& path);
    ~SecretStore();
    SecretStore(const SecretStore&) = delete;
    SecretStore& operator=(const SecretStore&) = delete;

    std::optional<std::string> get(const std::string& key) const;
    // True once the value is committed to the file; false while it is kept
    // in memory only (the file is unusable or the write failed).
    bool set(const std::string& key, const std::string& value);
    void remove(const std::string& key);

private:
    std::unique_ptr<KeyValueFile> m_file;
};

}  // namespace engine
