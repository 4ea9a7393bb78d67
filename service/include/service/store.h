// What the service's rules ask of storage. One implementation (SqlStore) runs
// the same SQL on every engine the sql::Database drivers offer; every method
// that writes runs in one transaction of its own, so one request is one
// transaction. Methods throw sql::Error when the database fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/sql.h"

namespace service {

// A leaderboard row as the lists show it; `publicId` is the account's public
// id (never its session id), empty for a device without an account.
struct ScoreRow {
    std::string name, city, cont, publicId;
    double scr = 0;
};

struct ListQuery {
    std::string game, period, did;
    int count = 0;
    bool ascending = false;
    bool ahead = false;
    // The version (ScoreList::version) of rows the caller already holds for
    // this query; 0: none. Still current, the rows are left out.
    uint64_t rowsAt = 0;
};

struct ScoreList {
    std::optional<int64_t> rank;
    std::vector<ScoreRow> rows;
    // Changes whenever anything changes that this list's rows could show
    // (never back to an earlier value); 0 when it cannot be told.
    uint64_t version = 0;
    bool rowsAsHeld = false;  // the rows are left out: those at query.rowsAt stand
};

struct ScoreWrite {
    std::string game, did, name, city, cont;
    double scr = 0;
    std::optional<std::string> backup;  // Base64 progress, kept with the score
    int64_t now = 0;                     // seconds since the epoch
    std::vector<std::string> periods;    // period keys the score counts in
};

struct Account {
    std::string pid;       // secret session id
    std::string publicId;  // shown in lists
    std::string uid;       // user name as typed
    std::string uidKey;    // lower-cased user name: unique
    std::string email;     // as typed
    std::string emailKey;  // lower-cased e-mail: unique
    std::string name, city, cont;
    std::string passHash;  // see password.h
    int64_t coins = 0;
    int64_t created = 0;
};

enum class AccountResult { ok, unknown, uidTaken, emailTaken };
enum class CoinResult { ok, unknown, insufficient };

class Store {
public:
    virtual ~Store() = default;

    virtual bool healthy() = 0;
    // A write transaction that changes nothing: false when the database
    // refuses writes (read-only, a full disk, a lost primary).
    virtual bool takesWrites() = 0;

    // Devices and scores.
    virtual void createDevice(const std::string& did, const std::string& game, int64_t now) = 0;
    // False when the device is unknown. Keeps the best score per period.
    virtual bool recordScore(const ScoreWrite& write) = 0;
    virtual AccountResult linkDevice(const std::string& game, const std::string& did, const std::string& pid) = 0;
    // The latest backup of any device linked to the account.
    virtual std::optional<std::string> latestBackup(const std::string& game, const std::string& pid) = 0;
    // A device's rank in a period and, when count > 0, a list: the best
    // `count` rows (worst first when ascending), or with `ahead` the `count`
    // rows with the next better scores than the device's (best first). Read
    // together, in one snapshot.
    virtual ScoreList scoreList(const ListQuery& query) = 0;
    // scoreList when it can be answered at once, without waiting for the
    // database or a lock (on an I/O thread); otherwise none.
    // Fresh as of `arrived`: every write acknowledged before it is in the answer.
    virtual std::optional<ScoreList> scoreListNow(const ListQuery&, std::chrono::steady_clock::time_point /*arrived*/) {
        return std::nullopt;
    }
    // Whether scoreListNow can ever answer: where it cannot, the caller need
    // not try (and parse the request twice).
    virtual bool answersNow() const { return false; }
    // 1 + the number of devices with a strictly better score; none without a score.
    virtual std::optional<int64_t> rank(const std::string& game, const std::string& period,
                                        const std::string& did) = 0;

    // Accounts.
    virtual AccountResult createAccount(const Account& account) = 0;
    virtual std::optional<Account> accountByPid(const std::string& pid) = 0;
    virtual std::optional<Account> accountByUid(const std::string& uidKey) = 0;
    virtual std::optional<Account> accountByEmail(const std::string& emailKey) = 0;
    // Empty passHash keeps the current one.
    virtual AccountResult updateProfile(const std::string& pid, const std::string& name, const std::string& email,
                                        const std::string& emailKey, const std::string& city,
                                        const std::string& cont, const std::string& passHash) = 0;
    virtual void addResetToken(const std::string& tokenHash, const std::string& pid, int64_t expires) = 0;
    // Sets the password when the token exists and has not expired, and moves
    // the account, with its devices, to `newPid`, so the old "pid" stops
    // working; the token is used up either way. False for an unknown, used
    // or expired token.
    virtual bool consumeResetToken(const std::string& tokenHash, int64_t now, const std::string& passHash,
                                   const std::string& newPid) = 0;

    // Coins.
    virtual std::optional<int64_t> coins(const std::string& pid) = 0;
    // delta > 0 adds; delta < 0 removes only when the account holds enough.
    virtual CoinResult changeCoins(const std::string& pid, int64_t delta, int64_t& balance) = 0;
    // changeCoins for an exchange the client named `xid`: applied once per
    // account; a repeat gets the first one's result and the balance now.
    virtual CoinResult exchangeCoins(const std::string& pid, const std::string& xid, int64_t delta,
                                     int64_t& balance) = 0;
    virtual std::vector<ScoreRow> richest(int count) = 0;
    virtual std::optional<int64_t> coinRank(const std::string& pid) = 0;

    // Rate limits: failures per (scope, key) in fixed windows, in the database
    // so that every instance on it counts together. A window opens with the
    // first failure and ends `window` seconds later.
    // Counts one failure, opening a new window when the last one has ended;
    // returns the count in the current window.
    virtual int64_t countFailure(const std::string& scope, const std::string& key, int64_t now,
                                 int64_t window) = 0;
    // The failures in the window still open at `now` (0 when none is).
    virtual int64_t failures(const std::string& scope, const std::string& key, int64_t now) = 0;
    virtual void clearFailures(const std::string& scope, const std::string& key) = 0;
};

// The store over any sql::Database; creates or migrates the schema on open.
std::unique_ptr<Store> openStore(const std::string& dbUrl);

}  // namespace service
