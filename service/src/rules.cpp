// The rules of every path. Each handler validates its body completely before
// it touches the store, and runs at most one writing store call, which is one
// transaction.
#include "service/rules.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "crypto.h"
#include "list_cache.h"
#include "log.h"
#include "outbox.h"
#include "periods.h"
#include "rate_limit.h"
#include "request.h"

namespace service {
namespace {

// Answers the service's requests by taking a path's tag and a JSON body and giving back a status
// with JSON text. The server turns a path into its tag through the table below, then calls handle,
// which reads the body, picks the branch for the tag, asks the store and builds the answer. A
// refusal is thrown as a Reject and becomes an error answer at the end of handle or handleNow,
// while other exceptions pass through to the caller. The two list tags share listAnswer, which
// either entry point can reach. The cipher, the rate limits and the list cache live in Impl and
// are shared between requests.
constexpr int64_t kMaxCoinChange = 1'000'000;
// Counted on the Base64 text as sent: 131072 characters carry at most 98304 bytes of backup.
constexpr size_t kMaxBackup = 128 * 1024;

// Both views point at string literals, so the views handed out by tagOf and paths stay valid for
// the whole run, and a route may hold on to its tag.
struct PathTag {
    std::string_view path, tag;
};
// A tag here must match, letter for letter, the one compared in handle and in the server's own
// lists of writing, hashing and memory paths. A tag that handle does not know ends in its 404. The
// order is the one paths() returns.
constexpr std::array kPaths = {
    PathTag{"/users.svc/Rest/valid1", "login"},          PathTag{"/users.svc/Rest/password1", "pwdreset"},
    PathTag{"/users.svc/Rest/account1", "account"},      PathTag{"/users.svc/Rest/profile1", "profile"},
    PathTag{"/users.svc/Rest/updateprofile1", "updateprofile"}, PathTag{"/Score.svc/Rest/devid", "devkey"},
    PathTag{"/Score.svc/Rest/myrank", "myrank"},         PathTag{"/Score.svc/Rest/topscores", "topscores"},
    PathTag{"/Score.svc/Rest/score", "postscore"},       PathTag{"/Score.svc/Rest/backup", "backup"},
    PathTag{"/Score.svc/Rest/restore", "restore"},       PathTag{"/Score.svc/Rest/activate", "activate"},
    PathTag{"/users.svc/Rest/coins", "coins"},           PathTag{"/users.svc/Rest/credits", "coinsupdate"},
    PathTag{"/users.svc/Rest/richest", "richest"},
};

// Settings out of range fall back to the nearest sane value: a start with
// "password_iterations = 0" must not fail, nor one with a billion hang.
Config sane(Config c) {
    // Clamped at both ends: 0 becomes 1, and 1'000'000'000 becomes 10'000'000.
    c.passwordIterations = std::clamp(c.passwordIterations, 1, 10'000'000);
    // The upper end is a week, 10080 minutes.
    c.resetMinutes = std::clamp(c.resetMinutes, 1, 7 * 24 * 60);
    c.registrationsPerHour = std::clamp(c.registrationsPerHour, 1, 1'000'000);
    return c;
}

}  // namespace

// What outlives a single request. The limits are built on the store, so a Store has to exist
// before an Impl does.
struct Rules::Impl {
    using Key = RateLimit::Key;
    CredentialCipher cipher;
    // Failed logins count per address, per user name and address, and per
    // user name with a much higher ceiling. Nobody but the owner can lift a
    // count, so a stranger's failures never key on a name alone.
    RateLimit loginByAddress, loginByUserAddress, loginByUser, resetByAddress, resetByEmail, devicesByAddress,
        accountsByAddress, profilesByAddress;
    ListCache lists;

    // Times are in seconds, as now() is: 15 * 60 is 900. The limits whose keys hold a user name or
    // an e-mail address are built with Key::hashed; those keyed by the client alone are not. The
    // registration limit comes from the config, so this needs the clamped one.
    Impl(const Config& c, Store& store)
        : cipher(c.key1, c.key2),
          loginByAddress(store, "login-address", 20, 15 * 60),
          loginByUserAddress(store, "login-user-address", 10, 15 * 60, Key::hashed),
          loginByUser(store, "login-user", 100, 15 * 60, Key::hashed),
          resetByAddress(store, "reset-address", 10, 60 * 60),
          resetByEmail(store, "reset-email", 3, 60 * 60, Key::hashed),
          devicesByAddress(store, "device-address", 600, 60),
          accountsByAddress(store, "account-address", c.registrationsPerHour, 60 * 60),
          profilesByAddress(store, "profile-address", 20, 15 * 60) {}
};

// Impl is built from the members m_config and m_store, as both parameters have been moved from by
// then. Members are initialised in the order the class declares them, not the order written here,
// so m_impl must be declared after the other two.
Rules::Rules(Config config, std::unique_ptr<Store> store)
    : m_config(sane(std::move(config))),
      m_store(std::move(store)),
      m_impl(std::make_unique<Impl>(m_config, *m_store)) {}

// Defined here because the unique_ptr can only delete an Impl where its full type is known.
Rules::~Rules() = default;

// Seconds since the Unix epoch. A clock set in the config replaces the system's, which lets a
// caller fix the time that limits, periods and expiries are reckoned from.
int64_t Rules::now() const {
    if (m_config.clock) return m_config.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Matches the whole path, case included. An unknown path gives an empty view, which is no tag of
// the table.
std::string_view Rules::tagOf(std::string_view path) {
    for (const PathTag& p : kPaths)
        if (p.path == path) return p.tag;
    return {};
}

std::vector<std::string_view> Rules::paths() {
    std::vector<std::string_view> out;
    for (const PathTag& p : kPaths) out.push_back(p.path);
    return out;
}

// The writer escapes the message, so one that quotes a member name, such as "did", still gives
// valid JSON. The length is passed along because a string_view need not end in a NUL.
Answer Rules::error(int status, std::string_view message) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("status");
    w.String("error");
    w.Key("error");
    w.String(message.data(), static_cast<rapidjson::SizeType>(message.size()));
    w.EndObject();
    return {status, std::string(buffer.GetString(), buffer.GetSize())};
}

// Reading the body happens inside the try, so a malformed one is answered with a 400 rather than
// thrown. The time is taken once, so that a request's counts, stamps and periods agree with each
// other.
Answer Rules::handle(std::string_view tag, std::string_view body, const std::string& client) {
    try {
        const In in(body);
        const int64_t t = now();
        Impl& x = *m_impl;

        // A credential member: the host's encryption of the text.
        auto secret = [&](const char* name, size_t maxBytes) {
            // Two limits apply: 4096 bytes for the encrypted text, and maxBytes for what it
            // decrypts to. A missing member reads as empty text and still goes through decrypt.
            const std::string sealed = in.text(name, 4096);
            const auto plain = x.cipher.decrypt(sealed);
            if (!plain) throw Reject{400, std::string("\"") + name + "\" is not an encrypted text"};
            if (!isStrictUtf8(*plain)) throw Reject{400, std::string("\"") + name + "\" is not UTF-8 text"};
            // The limit is in bytes, not characters: a user name of 40 two-byte letters takes 80
            // and is refused at 64.
            if (plain->size() > maxBytes) throw Reject{400, std::string("\"") + name + "\" is too long"};
            if (hasControl(*plain)) throw Reject{400, std::string("\"") + name + "\" must be one line of text"};
            return *plain;
        };
        // An empty "pid" is refused without asking the store. Some callers need only the throw and
        // drop the account.
        auto account = [&](const std::string& pid) {
            auto a = pid.empty() ? std::nullopt : m_store->accountByPid(pid);
            if (!a) throw Reject{404, "Unknown account"};
            return *a;
        };

        if (tag == "devkey") {
            const std::string g = game(in);
            if (x.devicesByAddress.blocked(client, t)) return error(429, "Too many new devices; try again later");
            // Here fail counts each device made, not an error. The game key is checked before it,
            // so a malformed request leaves the count alone.
            x.devicesByAddress.fail(client, t);
            const std::string did = randomHex(16);
            m_store->createDevice(did, g, t);
            return Out().member("devid", did).done();
        }

        if (tag == "postscore" || tag == "backup") {
            // Both tags fill the same write, as a backup is a score post that may also carry
            // "data".
            ScoreWrite w;
            w.game = game(in);
            w.did = id(in, "did");
            w.name = label(in, "name", 80);
            w.city = label(in, "city", 64);
            w.cont = label(in, "cont", 64);
            w.scr = in.score("scr");
            w.now = t;
            w.periods = periodsAt(t);
            if (tag == "backup") {
                std::string data = in.text("data", kMaxBackup);
                // The lambda takes an unsigned char because isalnum is undefined for the negative
                // values a plain char can have. Only the alphabet is checked; the text is passed
                // on as sent.
                if (!std::all_of(data.begin(), data.end(), [](unsigned char c) {
                        return std::isalnum(c) || c == '+' || c == '/' || c == '=';
                    }))
                    throw Reject{400, "\"data\" must be Base64"};
                // An empty backup (a first entry) never replaces a kept one.
                if (!data.empty()) w.backup = std::move(data);
            }
            // An empty device id stops before the store call; a false from recordScore gets the
            // same 404.
            if (w.did.empty() || !m_store->recordScore(w)) throw Reject{404, "Unknown device"};
            return Out().done();
        }

        if (tag == "activate") {
            const std::string g = game(in), did = id(in, "did"), pid = id(in, "pid");
            // Checked before the empty "pid" below, so a request without a device is a 404 even
            // when there is no account to link.
            if (did.empty()) throw Reject{404, "Unknown device"};
            // A player who is not logged in posts scores too: with no account
            // there is nothing to link, and the post before it has succeeded.
            if (pid.empty()) return Out().done();
            // Any result but ok gives the same message, which leaves open whether the device or
            // the account was the unknown one.
            if (m_store->linkDevice(g, did, pid) != AccountResult::ok) throw Reject{404, "Unknown device or account"};
            return Out().done();
        }

        if (tag == "restore") {
            const std::string g = game(in), pid = id(in, "pid");
            // Called for its throw alone: an unknown account and an account without a backup get
            // different messages.
            account(pid);
            const auto backup = m_store->latestBackup(g, pid);
            if (!backup) throw Reject{404, "No backup for this account"};
            return Out().member("backup", *backup).done();
        }

        // Without an arrival time listAnswer takes the store's scoreList, and the dereference
        // relies on that giving a list.
        if (tag == "topscores" || tag == "myrank") return *listAnswer(tag, in, std::nullopt);

        if (tag == "login") {
            const std::string uid = secret("uid", 64), pass = secret("pass", 128);
            // Looked up in lower case, so "Anna" and "anna" are the same account.
            const auto a = m_store->accountByUid(lower(uid));
            // The counts of a name belong to its current password: a new one
            // (a reset) starts them afresh.
            const size_t tail = a ? std::min<size_t>(12, a->passHash.size()) : 0;
            // The key ends in the last 12 characters of the hash: with 60 characters the part
            // starts at 48. The min keeps the start from going below zero for a shorter hash. An
            // unknown name has nothing after the line break, which cannot occur in a name that
            // passed the one-line check.
            const std::string userKey = lower(uid) + "\n" + (a ? a->passHash.substr(a->passHash.size() - tail) : "");
            const std::string pairKey = userKey + "\n" + client;
            // Past the name's ceiling, only an address that has not failed
            // for it yet may try: guessing slows down, the owner still logs in.
            if (x.loginByAddress.blocked(client, t) || x.loginByUserAddress.blocked(pairKey, t) ||
                (x.loginByUser.blocked(userKey, t) && x.loginByUserAddress.counted(pairKey, t)))
                return error(429, "Too many failed logins; try again later");
            // An unknown name costs no hash.
            if (!a || !verifyPassword(pass, a->passHash)) {
                // A wrong password and an unknown name get the same answer, a 200 with "valid" set
                // to "no", and both count in all three limits.
                x.loginByAddress.fail(client, t);
                x.loginByUserAddress.fail(pairKey, t);
                x.loginByUser.fail(userKey, t);
                return Out().member("valid", "no").member("pid", "").done();
            }
            // The count by address stays, so one good login does not wipe out the failures that
            // address made with other names.
            x.loginByUser.clear(userKey);
            x.loginByUserAddress.clear(pairKey);
            return Out().member("valid", "yes").member("pid", a->pid).done();
        }

        if (tag == "account") {
            Account a;
            a.name = label(in, "name", 80);
            a.email = secret("email", 254);
            a.uid = secret("uid", 64);
            const std::string pass = secret("pass", 128);
            // Read only for its range check; a missing "type" passes as 1.
            in.whole("type", 0, 99, 1);
            if (a.uid.empty()) throw Reject{400, "Enter a user name"};
            if (pass.empty()) throw Reject{400, "Enter a password"};
            if (!plausibleEmail(a.email)) throw Reject{400, "Enter a valid e-mail address"};
            // The names keep their spelling for display, while the lower-case keys serve the
            // lookups by user name and e-mail address.
            a.uidKey = lower(a.uid);
            a.emailKey = lower(a.email);
            // Each attempt costs a hash: counted before it.
            if (x.accountsByAddress.blocked(client, t)) return error(429, "Too many new accounts; try again later");
            x.accountsByAddress.fail(client, t);
            // The pid is what later requests name the account by, so it goes only to the owner;
            // list rows show the public id instead.
            a.pid = randomHex(16);
            a.publicId = randomHex(8);
            a.passHash = hashPassword(pass, m_config.passwordIterations);
            a.created = t;
            // There is no lookup beforehand: the store's result alone tells whether the name or
            // the address is taken.
            switch (m_store->createAccount(a)) {
                case AccountResult::ok: return Out().member("pid", a.pid).done();
                case AccountResult::uidTaken: throw Reject{409, "This user name is taken"};
                default: throw Reject{409, "An account with this e-mail address exists"};
            }
        }

        if (tag == "pwdreset") {
            const std::string email = secret("email", 254);
            const std::string emailKey = lower(email);
            if (x.resetByAddress.blocked(client, t) || x.resetByEmail.blocked(emailKey, t))
                return error(429, "Too many reset requests; try again later");
            // The address is counted for each attempt, found or not; the e-mail address only once
            // an account is known to have it.
            x.resetByAddress.fail(client, t);
            const auto a = plausibleEmail(email) ? m_store->accountByEmail(emailKey) : std::nullopt;
            if (!a) throw Reject{404, "No account has this e-mail address"};
            x.resetByEmail.fail(emailKey, t);
            const std::string token = randomHex(32);
            // With 30 minutes the token expires 1800 seconds after t.
            const int64_t expires = t + int64_t{m_config.resetMinutes} * 60;
            // The store gets only the token's hash, while the token itself goes into the mail.
            // resetPassword hashes what it is given the same way to find it again, so both must
            // use the same function.
            m_store->addResetToken(sha256Hex(token), a->pid, expires);
            Mail mail{m_config.mailFrom, a->email, "Reset your Gridora password",
                      "Hello " + a->name + ",\r\n\r\nSomeone asked to reset the password of the Gridora account \"" +
                          a->uid + "\". To choose a new one, open this link within " +
                          std::to_string(m_config.resetMinutes) + " minutes:\r\n\r\n" + m_config.resetUrl +
                          "?token=" + token + "\r\n\r\nIf it was not you, ignore this mail: your password stays as it is.\r\n"};
            if (!sendMail(m_config.smtpUrl, m_config.outboxDir, mail, t)) {
                // The outbox path goes to the log only; the client's 503 does not mention it.
                logLine("pwdreset: cannot write to the outbox %s", escapeForLog(m_config.outboxDir).c_str());
                return error(503, "The mail could not be sent; try again later");
            }
            return Out().done();
        }

        if (tag == "profile") {
            const Account a = account(id(in, "pid"));
            return Out()
                .member("name", a.name)
                .member("email", x.cipher.encrypt(a.email))
                .member("pass", x.cipher.encrypt(""))  // never the password, nor its hash
                .member("city", a.city)
                .member("cont", a.cont)
                .done();
        }

        if (tag == "updateprofile") {
            const std::string name = label(in, "name", 80);
            const std::string email = secret("email", 254);
            const std::string pid = id(in, "pid");
            const std::string pass = secret("pass", 128);
            const std::string city = label(in, "city", 64), cont = label(in, "cont", 64);
            if (!plausibleEmail(email)) throw Reject{400, "Enter a valid e-mail address"};
            account(pid);  // an unknown "pid" costs no hash
            // An empty password means no change of it: nothing is counted or hashed, and the store
            // gets an empty hash. The other profile members are still written.
            if (!pass.empty()) {
                if (x.profilesByAddress.blocked(client, t))
                    return error(429, "Too many password changes; try again later");
                x.profilesByAddress.fail(client, t);
            }
            const std::string hash = pass.empty() ? std::string() : hashPassword(pass, m_config.passwordIterations);
            switch (m_store->updateProfile(pid, name, email, lower(email), city, cont, hash)) {
                case AccountResult::ok: return Out().done();
                case AccountResult::unknown: throw Reject{404, "Unknown account"};
                default: throw Reject{409, "An account with this e-mail address exists"};
            }
        }

        if (tag == "coins") {
            const Account a = account(id(in, "pid"));
            // Coins travel as text, here and in the answer to "coinsupdate".
            return Out().member("crd", std::to_string(a.coins)).done();
        }

        if (tag == "coinsupdate") {
            const std::string pid = id(in, "pid");
            const int64_t crd = in.whole("crd", 1, kMaxCoinChange);
            const int64_t op = in.whole("op", 1, 2);
            // "xid" names the exchange, so a client that lost the answer can
            // send it again; without one each request is a new exchange.
            const std::string xid = in.text("xid", 64);
            if (!std::all_of(xid.begin(), xid.end(), [](unsigned char c) {
                    return std::isalnum(c) || c == '-' || c == '_';
                }))
                throw Reject{400, "\"xid\" must be letters, digits, '-' or '_'"};
            // As "crd" is at least 1, only "op" sets the sign: 250 with "op" 2 gives -250, and
            // with "op" 1 gives 250.
            const int64_t delta = op == 1 ? crd : -crd;
            int64_t balance = 0;
            // The balance is filled in by the store call and is used only when the result is ok.
            const CoinResult result = xid.empty() ? m_store->changeCoins(pid, delta, balance)
                                                  : m_store->exchangeCoins(pid, xid, delta, balance);
            switch (result) {
                case CoinResult::ok: {
                    Out out;
                    out.member("crd", std::to_string(balance));
                    if (!xid.empty()) out.member("xid", xid);
                    return out.done();
                }
                case CoinResult::unknown: throw Reject{404, "Unknown account"};
                default: throw Reject{409, "Not enough coins"};
            }
        }

        if (tag == "richest") {
            const std::string pid = id(in, "pid");
            // Without a "pid" the rank is an empty text, and the list is still answered.
            const auto rank = pid.empty() ? std::nullopt : m_store->coinRank(pid);
            Out out;
            out.member("rank", rank ? std::to_string(*rank) : std::string());
            writeRows(out, m_store->richest(10));
            return out.done();
        }

        return error(404, "Unknown request");
    } catch (const Reject& r) {
        return error(r.status, r.message);
    }
}

// Gives nullopt when there is no answer to be had right away: for any other tag, or when the store
// cannot give the list now. That is not an error, and the same request can still go to handle. A
// bad body, however, is answered here with its error.
std::optional<Answer> Rules::handleNow(std::string_view tag, std::string_view body,
                                       std::chrono::steady_clock::time_point arrived) {
    if (tag != "topscores" && tag != "myrank") return std::nullopt;
    try {
        const In in(body);
        return listAnswer(tag, in, arrived);
    } catch (const Reject& r) {
        return error(r.status, r.message);
    }
}

// With an arrival time this asks scoreListNow, which may give nothing; without one it asks
// scoreList. All else is the same, so both ways check the body alike and give the same JSON.
std::optional<Answer> Rules::listAnswer(std::string_view tag, const In& in,
                                        std::optional<std::chrono::steady_clock::time_point> arrived) {
    const std::string g = game(in), did = id(in, "did");
    const auto period = periodFor(in.text("report", 16), this->now());
    if (!period) throw Reject{400, "\"report\" must be \"daily\", \"weekly\" or \"all\""};
    ListQuery query{g, *period, did};
    const bool rows = tag == "topscores";
    if (rows) {
        // "count" has no fallback, so leaving it out is a 400; a missing "asc" reads as 0 and a
        // missing "cat" as 1. For "myrank" none of the three is read.
        query.count = static_cast<int>(in.whole("count", 1, 100));
        query.ascending = in.whole("asc", 0, 1, 0) == 1;
        query.ahead = in.whole("cat", 1, 2, 1) == 2;
    }
    ListCache& cache = m_impl->lists;
    ListCache::Rows held;
    if (rows && ListCache::keeps(query)) {
        held = cache.find(query);
        // Tells the store which version of the rows is already held, so that it can answer
        // rowsAsHeld instead of sending them again.
        query.rowsAt = held.version;
    }
    std::optional<ScoreList> list;
    if (arrived) list = m_store->scoreListNow(query, *arrived);
    else list = m_store->scoreList(query);
    if (!list) return std::nullopt;
    if (!rows) return Answer{200, listBody(list->rank, std::nullopt)};
    // The rank comes from this call while the rows are the held text, so nothing is serialised
    // again.
    if (list->rowsAsHeld) return Answer{200, listBody(list->rank, *held.json)};
    auto text = std::make_shared<const std::string>(rowsText(list->rows));
    // Built before the text is moved into the cache: after the move the pointer would be null. The
    // version kept with it is the one the next find hands to the store.
    Answer answer{200, listBody(list->rank, *text)};
    cache.keep(query, list->version, std::move(text));
    return answer;
}

// Gives false for each refusal without a reason. The password limits match those of login, 128
// bytes and no control characters, so a password accepted here can also be typed there. They are
// checked first, as hashing is the costly step.
bool Rules::resetPassword(const std::string& token, const std::string& newPassword) {
    if (token.empty() || token.size() > 128 || newPassword.empty() || newPassword.size() > 128 ||
        hasControl(newPassword))
        return false;
    // A new "pid" voids the old one, which may have leaked with the password.
    return m_store->consumeResetToken(sha256Hex(token), now(), hashPassword(newPassword, m_config.passwordIterations),
                                      randomHex(16));
}

}  // namespace service
