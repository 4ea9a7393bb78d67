// Accounts: encrypted credential fields (the host's shared vectors), logins
// and their limits, profiles that never give a password back, reset tokens
// and their mail, and no password in the database files or the log.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "crypto.h"
#include "common/base64.h"
#include "service_fixture.h"

namespace service::testing {
namespace {

// Binary mode keeps the bytes as they are, so database files can be searched too. A file that
// cannot be opened gives an empty string rather than an error.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each vector is checked both ways. Decrypting shows that the host's texts can be read here;
// encrypting with the vector's own nonce must give the host's text character for character.
TEST(Cipher, AgreesWithTheHostOnTheSharedVectors) {
    rapidjson::Document doc;
    // Parse copies the strings into the document, so the temporary text may go at the end of this
    // statement.
    doc.Parse(readFile(GRIDORA_CIPHER_VECTORS).c_str());
    ASSERT_TRUE(doc.IsObject());
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_GT(doc["vectors"].Size(), 0u);
    for (const auto& v : doc["vectors"].GetArray()) {
        const std::string name = v["name"].GetString();
        const CredentialCipher cipher(v["key1"].GetString(), v["key2"].GetString());
        // The vector file holds the nonce in base64, while encrypt takes the raw bytes.
        const std::string nonce = base64::base64_decode(v["nonce"].GetString());
        EXPECT_EQ(cipher.decrypt(v["expected"].GetString()), std::optional<std::string>(v["plaintext"].GetString()))
            << name;
        EXPECT_EQ(cipher.encrypt(v["plaintext"].GetString(), nonce), v["expected"].GetString()) << name;
    }
}

TEST(Cipher, RefusesTamperedAndForeignTexts) {
    // The second cipher has the same two keys in swapped order, so refusing its texts shows that
    // each key has its own role.
    const CredentialCipher cipher(kKey1, kKey2), other(kKey2, kKey1);
    const std::string sealed = cipher.encrypt("hunter2");
    std::string tampered = sealed;
    // Changes one character for another that is still valid base64, whichever was there before.
    // The text therefore still decodes, and the refusal has to come from the cipher's own check.
    tampered[20] = tampered[20] == 'A' ? 'B' : 'A';
    for (const std::string& bad : {tampered, other.encrypt("hunter2"), std::string("not base64!"), std::string()})
        EXPECT_FALSE(cipher.decrypt(bad)) << bad;
    EXPECT_FALSE(CredentialCipher("", kKey2).valid());
}

// A wrong name or password is still an ok reply: the verdict is in "valid", and "pid" is filled
// only on "yes". An unknown user and a wrong password look the same to the caller.
TEST(Accounts, LoginChecksUserAndPassword) {
    TestService s;
    const std::string user = s.unique("Ann");
    const std::string pid = s.newAccount(user, "correct horse", user + "@example.com");
    ASSERT_EQ(pid.size(), 32u);
    const struct {
        std::string uid, pass, valid;
    } cases[] = {
        {user, "correct horse", "yes"},
        {s.unique("ann"), "correct horse", "yes"},  // user names ignore letter case
        {user, "correct horsE", "no"},
        {user, "", "no"},
        {s.unique("nobody"), "correct horse", "no"},
    };
    for (const auto& c : cases) {
        // Name and password travel sealed inside plain JSON, as in the other requests of these
        // tests; "pid" is sent in the clear.
        const Reply r = s.post("/users.svc/Rest/valid1",
                               R"({"uid":")" + s.seal(c.uid) + R"(","pass":")" + s.seal(c.pass) + R"("})");
        EXPECT_TRUE(r.ok()) << c.uid;
        EXPECT_EQ(r.text("valid"), c.valid) << c.uid << "/" << c.pass;
        EXPECT_EQ(r.text("pid"), c.valid == "yes" ? pid : "") << c.uid;
    }
}

TEST(Accounts, CreationRefusesTakenNamesAndAddresses) {
    TestService s;
    const std::string user = s.unique("bob"), mail = user + "@example.com";
    ASSERT_FALSE(s.newAccount(user, "pw", mail).empty());
    // Takes user, password and address in that order and seals all three.
    auto create = [&](const std::string& u, const std::string& p, const std::string& e) {
        return s.post("/users.svc/Rest/account1", R"({"name":"B","email":")" + s.seal(e) + R"(","uid":")" + s.seal(u) +
                                                      R"(","pass":")" + s.seal(p) + R"(","type":1})");
    };
    // 409 means that the name or address belongs to another account, letter case ignored in both.
    // 400 means an empty name, an empty password or a malformed address. The last address contains
    // a line break, which in a mail would begin a header of its own, so it must be refused whole.
    const struct {
        std::string uid, pass, email;
        int status;
    } cases[] = {
        {s.unique("BOB"), "pw", s.unique("other") + "@example.com", 409},
        {s.unique("bob2"), "pw", s.unique("BOB") + "@EXAMPLE.com", 409},
        {"", "pw", s.unique("e1") + "@example.com", 400},
        {s.unique("bob3"), "", s.unique("e2") + "@example.com", 400},
        {s.unique("bob4"), "pw", "not-an-address", 400},
        {s.unique("bob5"), "pw", "a@b.c\r\nBcc: x@y.z", 400},
    };
    for (const auto& c : cases) {
        const Reply r = create(c.uid, c.pass, c.email);
        EXPECT_EQ(r.status, c.status) << c.uid << " " << c.email;
        EXPECT_EQ(r.text("status"), "error");
        EXPECT_FALSE(r.text("error").empty());
    }
}

// Ten wrong passwords are each answered with "no", and the eleventh attempt gets 429 whatever its
// password. The test moves the service's clock 15 * 60 = 900 seconds on instead of waiting, after
// which the right password works again.
TEST(Accounts, FailedLoginsAreLimitedPerUserName) {
    TestService s;
    const std::string user = s.unique("carol");
    s.newAccount(user, "right", user + "@example.com");
    auto login = [&](const std::string& pass) {
        return s.post("/users.svc/Rest/valid1", R"({"uid":")" + s.seal(user) + R"(","pass":")" + s.seal(pass) + R"("})");
    };
    for (int i = 0; i < 10; ++i) EXPECT_EQ(login("wrong").text("valid"), "no");
    EXPECT_EQ(login("right").status, 429);  // locked, even with the right password
    s.clock += 15 * 60;
    EXPECT_EQ(login("right").text("valid"), "yes");
}

// The profile's password field opens to nothing, so a client that sends the profile back as it got
// it sends an empty password. An update therefore has to read an empty password as "keep the old
// one", or saving a new city would lock the user out.
TEST(Accounts, ProfileNeverGivesThePasswordBackAndAnEmptyOneKeepsIt) {
    TestService s;
    const std::string user = s.unique("dave"), mail = user + "@example.com";
    const std::string pid = s.newAccount(user, "s3cret-pass", mail);
    const Reply profile = s.post("/users.svc/Rest/profile1", R"({"pid":")" + pid + R"("})");
    ASSERT_TRUE(profile.ok());
    EXPECT_EQ(s.open(profile.text("email")), mail);
    EXPECT_EQ(s.open(profile.text("pass")), "");

    // Name, city and "cont" are fixed, so the calls differ only in password and address.
    auto update = [&](const std::string& pass, const std::string& email) {
        return s.post("/users.svc/Rest/updateprofile1", R"({"name":"Dave","email":")" + s.seal(email) +
                                                            R"(","pid":")" + pid + R"(","pass":")" + s.seal(pass) +
                                                            R"(","city":"Rome","cont":"IT"})");
    };
    auto loginWith = [&](const std::string& pass) {
        return s.post("/users.svc/Rest/valid1", R"({"uid":")" + s.seal(user) + R"(","pass":")" + s.seal(pass) + R"("})")
            .text("valid");
    };
    // The account's own address is sent again here and accepted: an address counts as taken only
    // when another account has it, as the 409 at the end shows.
    ASSERT_TRUE(update("", mail).ok());
    EXPECT_EQ(loginWith("s3cret-pass"), "yes");
    const Reply after = s.post("/users.svc/Rest/profile1", R"({"pid":")" + pid + R"("})");
    EXPECT_EQ(after.text("city"), "Rome");
    EXPECT_EQ(after.text("cont"), "IT");
    EXPECT_EQ(after.text("name"), "Dave");

    ASSERT_TRUE(update("n3w-pass", mail).ok());
    // Both passwords are tried, to show that the new one replaced the old instead of being added
    // to it.
    EXPECT_EQ(loginWith("s3cret-pass"), "no");
    EXPECT_EQ(loginWith("n3w-pass"), "yes");

    const std::string taken = s.unique("erin") + "@example.com";
    s.newAccount(s.unique("erin"), "pw", taken);
    EXPECT_EQ(update("", taken).status, 409);
}

// Reads the mails waiting in the outbox and deletes them, so the next call sees only later ones.
// Directory order is not fixed and the last match wins, so call it after a single reset. It
// returns an empty string when no mail has a token, and throws if the folder does not exist.
std::string tokenFromOutbox(const TestService& s) {
    std::string token;
    for (const auto& entry : std::filesystem::directory_iterator(s.folder / "outbox")) {
        const std::string mail = readFile(entry.path());
        std::smatch m;
        // The match points into mail, so the token is copied out before mail goes at the end of
        // this round.
        if (std::regex_search(mail, m, std::regex("token=([0-9a-f]{64})"))) token = m[1];
        std::filesystem::remove(entry.path());
    }
    return token;
}

// A token changes the password once, within its lifetime. Asking for one, presenting a wrong one
// or coming too late leaves the current password in force.
TEST(Accounts, ResetTokensWorkOnceAndExpire) {
    TestService s;
    const std::string user = s.unique("fay"), mail = user + "@example.com";
    s.newAccount(user, "old-pass", mail);
    auto reset = [&] { return s.post("/users.svc/Rest/password1", R"({"email":")" + s.seal(mail) + R"("})"); };
    auto loginWith = [&](const std::string& pass) {
        return s.post("/users.svc/Rest/valid1", R"({"uid":")" + s.seal(user) + R"(","pass":")" + s.seal(pass) + R"("})")
            .text("valid");
    };

    ASSERT_TRUE(reset().ok());
    const std::string token = tokenFromOutbox(s);
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(loginWith("old-pass"), "yes");  // asking for a reset changes nothing yet
    // The real token with one more character: it must be refused as a whole, and the attempt must
    // not use up the real one, which works on the next line.
    EXPECT_FALSE(s.rules->resetPassword(token + "0", "new-pass"));
    EXPECT_TRUE(s.rules->resetPassword(token, "new-pass"));
    EXPECT_FALSE(s.rules->resetPassword(token, "other-pass"));  // used up
    EXPECT_EQ(loginWith("new-pass"), "yes");
    EXPECT_EQ(loginWith("old-pass"), "no");

    ASSERT_TRUE(reset().ok());
    const std::string late = tokenFromOutbox(s);
    // 3601 seconds, one more than the hour a token lasts by default.
    s.clock += 60 * 60 + 1;
    EXPECT_FALSE(s.rules->resetPassword(late, "late-pass"));
    EXPECT_EQ(loginWith("new-pass"), "yes");
}

TEST(Accounts, ThePasswordIsInNoDatabaseFileNorTheLog) {
    // An unusual string, so that a hit in a file or in the log can hardly be chance.
    const std::string password = "Pl41n-T3xt-Pa55w0rd";
    ::testing::internal::CaptureStderr();
    std::filesystem::path folder;
    {
        // The service lives in its own block so that it has shut down, and written its last log
        // lines, before the captured log is read.
        TestService s;
        folder = s.folder;
        const std::string user = s.unique("gus");
        const std::string pid = s.newAccount(user, password, user + "@example.com");
        // Login, profile update and reset are each called once after the account is created, so
        // the search covers what all four leave behind.
        s.post("/users.svc/Rest/valid1", R"({"uid":")" + s.seal(user) + R"(","pass":")" + s.seal(password) + R"("})");
        s.post("/users.svc/Rest/updateprofile1", R"({"name":"G","email":")" + s.seal(user + "@example.com") +
                                                     R"(","pid":")" + pid + R"(","pass":")" + s.seal(password) +
                                                     R"(","city":"","cont":""})");
        s.post("/users.svc/Rest/password1", R"({"email":")" + s.seal(user + "@example.com") + R"("})");
        // Walks the folder while the service is still running and looks at each regular file below
        // it, subfolders included, so files kept only during operation are searched as well.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(s.folder)) {
            if (!entry.is_regular_file()) continue;
            EXPECT_EQ(readFile(entry.path()).find(password), std::string::npos) << entry.path();
        }
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find(password), std::string::npos);
}

// A stored hash carries its scheme, iteration count and salt, so verifyPassword needs nothing but
// that text. Two hashes of one password differ by their salt, and both still verify.
TEST(Passwords, HashesAreSaltedAndCheckTheirOwnParameters) {
    const std::string a = hashPassword("pw", 1000), b = hashPassword("pw", 1000);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.starts_with("pbkdf2-sha256$1000$"));
    EXPECT_TRUE(verifyPassword("pw", a));
    EXPECT_TRUE(verifyPassword("pw", b));
    EXPECT_FALSE(verifyPassword("pW", a));
    // Texts with missing parts, a count that is no number, a count of zero and one of 99999999999,
    // which does not fit in 32 bits. Each must give a plain false, not an exception or an endless
    // computation.
    for (const char* broken : {"", "pw", "pbkdf2-sha256$", "pbkdf2-sha256$x$a$b", "pbkdf2-sha256$0$AAAA$AAAA",
                               "pbkdf2-sha256$99999999999$AAAA$AAAA"})
        EXPECT_FALSE(verifyPassword("pw", broken)) << broken;
}

}  // namespace
}  // namespace service::testing

namespace service::testing {
namespace {

// A relay that takes one message (or refuses every command after the greeting).
class FakeRelay {
public:
    // Binds to the loopback address with port 0, so the system picks a free port, and reads it
    // back with getsockname. The socket is listening before the thread starts, so a client can
    // connect as soon as the constructor returns. The thread comes last because serve() uses
    // m_listen.
    explicit FakeRelay(bool refuse) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t length = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &length);
        port = ntohs(addr.sin_port);
        ::listen(m_listen, 1);
        m_thread = std::thread([this, refuse] { serve(refuse); });
    }
    // shutdown wakes a thread still waiting in accept, without which join would hang when nobody
    // connected. The descriptor is closed only after the join, so the thread never uses a number
    // that has been given to something else. If a client is connected, join waits until that
    // conversation ends.
    ~FakeRelay() {
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    int port = 0;
    // The message without its closing dot, filled in before "250 queued" is sent. A client that
    // has had that answer finds it complete.
    std::string received;

private:
    // Serves one connection and returns. The conversation has two states: command lines, each
    // ending in CRLF, and after DATA the message, which ends with a dot alone on a line.
    void serve(bool refuse) {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0) return;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the test binary.
        auto say = [fd](const char* line) { ::send(fd, line, std::strlen(line), MSG_NOSIGNAL); };
        say("220 relay\r\n");
        std::string buffer;
        bool inData = false;
        char chunk[1024];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            // TCP keeps no line boundaries: one read may bring half a command or several, so the
            // bytes are gathered here and cut at the terminators.
            buffer.append(chunk, static_cast<size_t>(n));
            size_t end;
            // The terminator is chosen anew in each round, because a DATA command handled in this
            // loop changes what the rest of the buffer means.
            while ((end = buffer.find(inData ? "\r\n.\r\n" : "\r\n")) != std::string::npos) {
                const std::string part = buffer.substr(0, end);
                // Removes the part with its terminator: 5 characters for the dot line with its
                // line breaks, 2 for CRLF.
                buffer.erase(0, end + (inData ? 5 : 2));
                if (inData) {
                    received = part;
                    inData = false;
                    say("250 queued\r\n");
                } else if (refuse) {
                    // A refusing relay answers this to DATA as well, so it never enters the
                    // message state and received stays empty.
                    say("554 no\r\n");
                } else if (part == "DATA") {
                    inData = true;
                    say("354 go on\r\n");
                } else if (part == "QUIT") {
                    say("221 bye\r\n");
                    ::close(fd);
                    return;
                } else {
                    // The greeting, sender and recipient commands all get the same consent; their
                    // contents are not checked.
                    say("250 ok\r\n");
                }
            }
        }
        ::close(fd);
    }
    int m_listen = -1;
    std::thread m_thread;
};

TEST(Accounts, ResetMailsGoThroughTheRelayOrToTheFolderWhenItRefuses) {
    for (const bool refuse : {false, true}) {
        // Declared before the service, so it is destroyed after it and stays reachable for as long
        // as the service runs.
        FakeRelay relay(refuse);
        TestService s([&](Config& c) { c.smtpUrl = "smtp://127.0.0.1:" + std::to_string(relay.port); });
        const std::string user = s.unique("kim"), mail = user + "@example.com";
        s.newAccount(user, "pw", mail);
        // The request succeeds in both rounds: a refusing relay does not show in the answer, and
        // the mail goes to the folder instead.
        ASSERT_TRUE(s.post("/users.svc/Rest/password1", R"({"email":")" + s.seal(mail) + R"("})").ok()) << refuse;
        // exists comes first because is_empty throws on a missing path, and the folder need not be
        // there when the relay took the mail. Looking right after the reply counts on delivery
        // having finished by then.
        const bool spooled = std::filesystem::exists(s.folder / "outbox") &&
                             !std::filesystem::is_empty(s.folder / "outbox");
        EXPECT_EQ(spooled, refuse);
        if (!refuse) {
            EXPECT_NE(relay.received.find("To: " + mail), std::string::npos);
            EXPECT_NE(relay.received.find("?token="), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace service::testing

namespace service::testing {
namespace {

// Taken literally, -1 minutes would make a token expire before it was issued, and 0 iterations is
// a count verifyPassword refuses. Creating, logging in and resetting must all work regardless.
TEST(Accounts, SettingsOutOfRangeFallBackToSaneValues) {
    TestService s([](Config& c) {
        c.passwordIterations = 0;
        c.resetMinutes = -1;
    });
    const std::string user = s.unique("lou"), mail = user + "@example.com";
    ASSERT_FALSE(s.newAccount(user, "pw", mail).empty());
    EXPECT_EQ(s.post("/users.svc/Rest/valid1", R"({"uid":")" + s.seal(user) + R"(","pass":")" + s.seal("pw") + R"("})")
                  .text("valid"),
              "yes");
    ASSERT_TRUE(s.post("/users.svc/Rest/password1", R"({"email":")" + s.seal(mail) + R"("})").ok());
    EXPECT_TRUE(s.rules->resetPassword(tokenFromOutbox(s), "pw2"));  // not expired at once
}

}  // namespace
}  // namespace service::testing

namespace service::testing {
namespace {

// A reset through the page issues a new "pid": a leaked one stops working,
// while the account keeps its devices' backup, its coins and the exchanges
// it applied, and the failed
// logins counted against the old password are gone.
TEST(Accounts, AResetVoidsTheOldPidAndKeepsBackupsCoinsAndTheLogin) {
    TestService s;
    const std::string user = s.unique("hal"), mail = user + "@example.com";
    const std::string oldPid = s.newAccount(user, "old", mail);
    // The game's member for the JSON bodies below, without braces, so that each request can add
    // its own members after it.
    const std::string g = R"("game":")" + s.game + R"(")";
    const std::string did = s.newDevice();
    ASSERT_TRUE(s.score(did, 7, "p", "backup").ok());  // data "e30="
    // Ties the device to the account. The restore calls further down give only the "pid", so the
    // backup is found through this link.
    ASSERT_TRUE(s.post("/Score.svc/Rest/activate", "{" + g + R"(,"did":")" + did + R"(","pid":")" + oldPid + R"("})").ok());
    // Puts 9 coins on the account under exchange "x1"; the same exchange is sent again after the
    // reset.
    ASSERT_TRUE(s.post("/users.svc/Rest/credits", R"({"pid":")" + oldPid + R"(","crd":"9","op":1,"xid":"x1"})").ok());
    // Calls the rules directly with a caller address of its own and returns the raw reply, whose
    // body is parsed below.
    auto login = [&](const std::string& pass) {
        return s.rules->handle("login", R"({"uid":")" + s.seal(user) + R"(","pass":")" + s.seal(pass) + R"("})",
                               "10.3.3.3");
    };
    // Ten failures lock the name, so even the right password gets 429. The clock is not moved
    // afterwards, so the later login can succeed only if the reset cleared the count.
    for (int i = 0; i < 10; ++i) login("forgotten");
    ASSERT_EQ(login("old").status, 429);

    ASSERT_TRUE(s.post("/users.svc/Rest/password1", R"({"email":")" + s.seal(mail) + R"("})").ok());
    ASSERT_TRUE(s.rules->resetPassword(tokenFromOutbox(s), "new"));
    // The old "pid" is treated as unknown, for coins and for backups alike.
    EXPECT_EQ(s.post("/users.svc/Rest/coins", R"({"pid":")" + oldPid + R"("})").status, 404);
    EXPECT_EQ(s.post("/Score.svc/Rest/restore", "{" + g + R"(,"pid":")" + oldPid + R"("})").status, 404);

    rapidjson::Document answer;
    answer.Parse(login("new").body.c_str());
    ASSERT_STREQ(answer["valid"].GetString(), "yes");
    const std::string newPid = answer["pid"].GetString();
    EXPECT_NE(newPid, oldPid);
    EXPECT_EQ(s.post("/users.svc/Rest/coins", R"({"pid":")" + newPid + R"("})").text("crd"), "9");
    // The device resends an exchange whose answer it lost before the reset: applied once.
    EXPECT_EQ(s.post("/users.svc/Rest/credits", R"({"pid":")" + newPid + R"(","crd":"9","op":1,"xid":"x1"})").text("crd"),
              "9");
    EXPECT_EQ(s.post("/Score.svc/Rest/restore", "{" + g + R"(,"pid":")" + newPid + R"("})").text("backup"), "e30=");
    // A change through "updateprofile1" keeps the "pid": the game reads none from that answer.
    ASSERT_TRUE(s.post("/users.svc/Rest/updateprofile1", R"({"name":"H","email":")" + s.seal(mail) + R"(","pid":")" +
                                                             newPid + R"(","pass":")" + s.seal("newer") +
                                                             R"(","city":"","cont":""})")
                    .ok());
    EXPECT_EQ(s.post("/users.svc/Rest/coins", R"({"pid":")" + newPid + R"("})").text("crd"), "9");
}

}  // namespace
}  // namespace service::testing
