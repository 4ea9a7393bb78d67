// Every path of the protocol through HTTP: the authorisation header, success
// and error answers, and bodies that must be refused without harm.
#include <gtest/gtest.h>

#include <string>

#include "service_fixture.h"

namespace service::testing {
namespace {

// The cases share one server and one address, and the four refused ones come before the good one.
// The next test shows that twenty failures from an address bring 429, so a long run of bad rows
// ahead of "right" would turn its 200 into a refusal that has nothing to do with the credential.
TEST(Authorisation, OnlyTheConfiguredCredentialPasses) {
    TestService s;
    const std::string body = R"({"game":")" + s.game + R"("})";
    struct Case {
        const char* name;
        // An empty optional leaves the header out altogether, which is a different request from
        // one whose header has a wrong value.
        std::optional<std::string> header;
        int status;
    };
    const Case cases[] = {
        {"missing", std::nullopt, 401},
        {"wrong", "Basic d3Jvbmc6d3Jvbmc=", 401},
        {"prefix of the right one", "Basic Z3A6c2Vj", 401},
        {"no scheme word", kCredential, 401},
        {"right", std::string("Basic ") + kCredential, 200},
    };
    for (const Case& c : cases) {
        // The request is built with httplib directly so that each row controls the whole header
        // value, scheme word included. The "no scheme word" row sends the right credential and
        // must still get 401.
        httplib::Client client("127.0.0.1", s.server->port());
        httplib::Headers headers;
        if (c.header) headers.emplace("VelmorAuth", *c.header);
        const auto res = client.Post("/Score.svc/Rest/devid", headers, body, "application/json");
        // The result is empty when no answer came back at all, so the test has to stop here before
        // the status and body are read through it.
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name;
        rapidjson::Document d;
        d.Parse(res->body.c_str());
        // Looking up a member by name is valid only on a JSON object, so a body of another kind
        // ends the test here. Refusals must carry the same JSON shape as successes: a status, and
        // for errors a text in "error".
        ASSERT_TRUE(d.IsObject()) << c.name;
        EXPECT_STREQ(d["status"].GetString(), c.status == 200 ? "success" : "error") << c.name;
        if (c.status != 200) {
            EXPECT_TRUE(d["error"].IsString()) << c.name;
        }
    }
}

// The limit counts failures by address and not by credential. All twenty wrong attempts still get
// 401, so the block begins after the twentieth; the next request gets 429 although its credential
// is right, which shows that a correct header does not lift the block.
TEST(Authorisation, RepeatedFailuresFromOneAddressAreRefusedForAWhile) {
    TestService s;
    const std::string body = R"({"game":")" + s.game + R"("})";
    for (int i = 0; i < 20; ++i) EXPECT_EQ(s.post("/Score.svc/Rest/devid", body, "d3Jvbmc6d3Jvbmc=").status, 401);
    // Even the right credential waits now: a guesser learns nothing more.
    EXPECT_EQ(s.post("/Score.svc/Rest/devid", body).status, 429);
}

// One device and one account are carried through every endpoint, and the checks after the loop
// then read back what the requests stored. A success answer alone would not show that a score, a
// backup or a coin change was kept.
TEST(Protocol, EveryPathAnswersSuccessForAGoodRequest) {
    TestService s;
    const std::string did = s.newDevice();
    ASSERT_EQ(did.size(), 32u);
    // s.unique has to give the same text for the same stem within one fixture: the login, profile
    // and reset requests below build the name and the address again instead of keeping them.
    const std::string pid = s.newAccount(s.unique("ann"), "pw-1", s.unique("ann") + "@example.com");
    ASSERT_FALSE(pid.empty());
    // These five coins must be there before the table runs, since its later credits request with
    // op 2 draws on them.
    ASSERT_TRUE(s.post("/users.svc/Rest/credits", R"({"pid":")" + pid + R"(","crd":"5","op":1})").ok());
    // This is a bare JSON member without braces or commas, so each body adds its own "{" before it
    // and a comma after it.
    const std::string g = R"("game":")" + s.game + R"(")";
    // The order of the rows matters. The backup must come before the restore, and so must the
    // activation that links the device to the account, because restore names only the account. The
    // second activation, with an empty pid, comes after the real link and must leave it in place.
    const struct {
        const char* path;
        std::string body;
    } requests[] = {
        {"/Score.svc/Rest/score", "{" + g + R"(,"did":")" + did + R"(","name":"A","city":"B","cont":"C","scr":12})"},
        {"/Score.svc/Rest/backup",
         "{" + g + R"(,"did":")" + did + R"(","name":"A","city":"B","cont":"C","data":"e30=","scr":15.5})"},
        {"/Score.svc/Rest/activate", "{" + g + R"(,"did":")" + did + R"(","pid":")" + pid + R"("})"},
        // Post Score without a login: nothing to link, and no error to show.
        {"/Score.svc/Rest/activate", "{" + g + R"(,"did":")" + did + R"(","pid":""})"},
        {"/Score.svc/Rest/restore", "{" + g + R"(,"pid":")" + pid + R"("})"},
        {"/Score.svc/Rest/topscores", "{" + g + R"(,"report":"all","did":")" + did + R"(","count":10,"asc":0,"cat":1})"},
        {"/Score.svc/Rest/myrank", "{" + g + R"(,"report":"weekly","did":")" + did + R"("})"},
        {"/users.svc/Rest/valid1",
         R"({"uid":")" + s.seal(s.unique("ann")) + R"(","pass":")" + s.seal("pw-1") + R"("})"},
        {"/users.svc/Rest/profile1", R"({"pid":")" + pid + R"("})"},
        {"/users.svc/Rest/updateprofile1", R"({"name":"Ann","email":")" + s.seal(s.unique("ann") + "@example.com") +
                                                R"(","pid":")" + pid + R"(","pass":")" + s.seal("") +
                                                R"(","city":"Oslo","cont":"NO"})"},
        {"/users.svc/Rest/coins", R"({"pid":")" + pid + R"("})"},
        {"/users.svc/Rest/credits", R"({"pid":")" + pid + R"(","crd":"2","op":2})"},
        {"/users.svc/Rest/richest", R"({"pid":")" + pid + R"("})"},
        {"/users.svc/Rest/password1", R"({"email":")" + s.seal(s.unique("ann") + "@example.com") + R"("})"},
    };
    for (const auto& r : requests) {
        const Reply reply = s.post(r.path, r.body);
        EXPECT_EQ(reply.status, 200) << r.path << " " << reply.body;
        EXPECT_TRUE(reply.ok()) << r.path << " " << reply.body;
    }

    // The backup is still found through the account, so the activation with an empty pid did not
    // undo the link made just before it.
    EXPECT_EQ(s.post("/Score.svc/Rest/restore", "{" + g + R"(,"pid":")" + pid + R"("})").text("backup"), "e30=");
    const Reply rank = s.post("/Score.svc/Rest/myrank", "{" + g + R"(,"report":"all","did":")" + did + R"("})");
    EXPECT_EQ(rank.text("rank"), "1");
    const Reply top = s.list(did, "all", 1);
    // Element 0 may be read only if the list has a row, hence the assertion. One row is expected
    // although the device sent two scores: 12 through score, then 15.5 through backup. A backup
    // therefore counts as a score too, and the better of the two stands.
    ASSERT_EQ(top.json["list"].Size(), 1u);
    EXPECT_STREQ(top.json["list"][0]["scr"].GetString(), "15.5");
    EXPECT_STREQ(top.json["list"][0]["name"].GetString(), "A");
    // Five coins were added with op 1 before the table and two taken with op 2 inside it, so 5 - 2
    // = 3 remain.
    EXPECT_EQ(s.post("/users.svc/Rest/coins", R"({"pid":")" + pid + R"("})").text("crd"), "3");
}

// These bodies are well formed but name something that does not exist, so the answer is 404 and
// not the 400 of the next test. The activation with an unknown account uses a registered device,
// which leaves the account as the one thing that can be missing.
TEST(Protocol, ErrorAnswersNameTheProblem) {
    TestService s;
    const std::string did = s.newDevice();
    const std::string g = R"("game":")" + s.game + R"(")";
    const std::string unknownPid = R"("pid":"00000000000000000000000000000000")";
    const struct {
        const char* what;
        const char* path;
        std::string body;
        int status;
    } cases[] = {
        {"score of an unknown device", "/Score.svc/Rest/score", "{" + g + R"(,"did":"nobody","scr":1})", 404},
        {"backup without a device", "/Score.svc/Rest/backup", "{" + g + R"(,"data":"","scr":1})", 404},
        {"activate with an unknown account", "/Score.svc/Rest/activate", "{" + g + R"(,"did":")" + did + R"(",)" + unknownPid + "}",
         404},
        {"activate without a device", "/Score.svc/Rest/activate", "{" + g + R"(,"did":"","pid":""})", 404},
        {"restore of an unknown account", "/Score.svc/Rest/restore", "{" + g + "," + unknownPid + "}", 404},
        {"profile of an unknown account", "/users.svc/Rest/profile1", "{" + unknownPid + "}", 404},
        {"coins of an unknown account", "/users.svc/Rest/coins", "{" + unknownPid + "}", 404},
        {"credits for an unknown account", "/users.svc/Rest/credits", "{" + unknownPid + R"(,"crd":"1","op":1})", 404},
        {"reset for an unknown address", "/users.svc/Rest/password1",
         R"({"email":")" + s.seal("nobody@example.com") + R"("})", 404},
        {"unknown path", "/Score.svc/Rest/nothing", "{}", 404},
        {"unknown path outside the services", "/admin", "{}", 404},
    };
    for (const auto& c : cases) {
        // s.post sends the accepted credential, so the unknown paths get as far as a 404 instead
        // of stopping at the 401 for a missing header.
        const Reply r = s.post(c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.what << " " << r.body;
        EXPECT_EQ(r.text("status"), "error") << c.what;
        EXPECT_FALSE(r.text("error").empty()) << c.what;
    }
}

// Checking the values comes before looking anything up: the credits rows name an account "x" that
// was never made, yet a bad amount or op gets 400, while the test above gets 404 for an unknown
// account with a valid amount.
TEST(Protocol, MalformedBodiesAreRefusedWith400) {
    TestService s;
    // The score rows use a registered device, so their 400 cannot stem from an unknown one, and a
    // score stored before the refusal would show up in the final list.
    const std::string did = s.newDevice();
    const std::string g = R"("game":")" + s.game + R"(")";
    const std::string top = "/Score.svc/Rest/topscores", post = "/Score.svc/Rest/score";
    const std::string d = R"(,"did":")" + did + R"(")";
    // The rows probe both sides of a range and values that fit no integer: count is refused at 0
    // and at 101, and 1e300 is a valid double far too large to convert. In the raw strings \n
    // stays a backslash and an n, so the line break appears only once the server has decoded the
    // JSON.
    const struct {
        const char* what;
        std::string path, body;
    } cases[] = {
        {"not JSON", top, "{\"game\":"},
        {"empty", top, ""},
        {"text after the object", top, "{" + g + d + R"(,"report":"all","count":10,"asc":0,"cat":1} {})"},
        {"an array", top, "[1,2]"},
        {"a text", top, "\"hello\""},
        {"bad UTF-8", top, "{\"game\":\"\xff\xfe\"}"},
        {"game of the wrong type", top, R"({"game":7,"report":"all","count":10,"cat":1})"},
        {"game with a slash", top, R"({"game":"../x","report":"all","count":10,"cat":1})"},
        {"unknown report", top, "{" + g + d + R"(,"report":"monthly","count":10,"asc":0,"cat":1})"},
        {"count 0", top, "{" + g + d + R"(,"report":"all","count":0,"asc":0,"cat":1})"},
        {"count 101", top, "{" + g + d + R"(,"report":"all","count":101,"asc":0,"cat":1})"},
        {"count huge", top, "{" + g + d + R"(,"report":"all","count":1e300,"asc":0,"cat":1})"},
        {"cat 3", top, "{" + g + d + R"(,"report":"all","count":5,"asc":0,"cat":3})"},
        {"negative score", post, "{" + g + d + R"(,"name":"a","city":"b","cont":"c","scr":-1})"},
        {"score too large", post, "{" + g + d + R"(,"name":"a","city":"b","cont":"c","scr":1e300})"},
        {"score not a number", post, "{" + g + d + R"(,"name":"a","city":"b","cont":"c","scr":"nan"})"},
        {"score missing", post, "{" + g + d + R"(,"name":"a","city":"b","cont":"c"})"},
        {"name too long", post, "{" + g + d + R"(,"name":")" + std::string(300, 'x') + R"(","city":"","cont":"","scr":1})"},
        {"name with a line break", post, "{" + g + d + R"(,"name":"a\nb","city":"","cont":"","scr":1})"},
        {"backup not Base64", "/Score.svc/Rest/backup",
         "{" + g + d + R"(,"name":"a","city":"b","cont":"c","data":"<script>","scr":1})"},
        {"credential not encrypted", "/users.svc/Rest/valid1", R"({"uid":"ann","pass":"pw"})"},
        {"coins not whole", "/users.svc/Rest/credits", R"({"pid":"x","crd":"1.5","op":1})"},
        {"coins negative", "/users.svc/Rest/credits", R"({"pid":"x","crd":"-3","op":1})"},
        {"unknown op", "/users.svc/Rest/credits", R"({"pid":"x","crd":"1","op":3})"},
    };
    for (const auto& c : cases) {
        const Reply r = s.post(c.path, c.body);
        EXPECT_EQ(r.status, 400) << c.what << " " << r.body;
        EXPECT_EQ(r.text("status"), "error") << c.what;
        EXPECT_FALSE(r.text("error").empty()) << c.what;
    }
    // Nothing of the above was recorded.
    EXPECT_EQ(s.list(did, "all", 1).json["list"].Size(), 0u);
}

// The data is 400 * 1024 = 409,600 letters, a multiple of four and so well-formed Base64. The body
// also lacks a game and a device, yet the answer is 413 and not 400 or 404: size is judged before
// content. Even this early refusal must be JSON with an error status.
TEST(Protocol, ABodyOverTheLimitIsRefusedWithAnErrorAnswer) {
    TestService s;
    const Reply r = s.post("/Score.svc/Rest/backup", R"({"data":")" + std::string(400 * 1024, 'A') + R"("})");
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(r.text("status"), "error");
}

TEST(Protocol, HealthCheckAnswersWhileTheDatabaseIsThere) {
    TestService s;
    const Reply r = s.get("/healthz");
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.ok());
}

// A backup with empty data is accepted, but it must not replace the stored one.
TEST(Protocol, AnEmptyBackupKeepsTheLastRealOne) {
    TestService s;
    const std::string did = s.newDevice();
    const std::string pid = s.newAccount(s.unique("bo"), "pw", s.unique("bo") + "@example.com");
    const std::string g = R"("game":")" + s.game + R"(")";
    ASSERT_TRUE(s.score(did, 5, "p", "backup").ok());  // data "e30="
    ASSERT_TRUE(s.post("/Score.svc/Rest/backup",
                       "{" + g + R"(,"did":")" + did + R"(","name":"","city":"","cont":"","data":"","scr":0})")
                    .ok());
    // The link is made after both backups, so restore must also find data that a device saved
    // before it belonged to the account.
    ASSERT_TRUE(s.post("/Score.svc/Rest/activate", "{" + g + R"(,"did":")" + did + R"(","pid":")" + pid + R"("})").ok());
    EXPECT_EQ(s.post("/Score.svc/Rest/restore", "{" + g + R"(,"pid":")" + pid + R"("})").text("backup"), "e30=");
}

TEST(Protocol, RestoreGivesTheLatestBackupOfAnyLinkedDevice) {
    TestService s;
    const std::string pid = s.newAccount(s.unique("two"), "pw", s.unique("two") + "@example.com");
    const std::string g = R"("game":")" + s.game + R"(")";
    const std::string phone = s.newDevice(), tablet = s.newDevice();
    // Both pairs must have the same type, here std::string and const char*, or the braced list
    // would not compile as a loop range.
    for (const auto& [did, data] : {std::pair{phone, "b2xk"}, std::pair{tablet, "bmV3"}}) {
        ASSERT_TRUE(s.post("/Score.svc/Rest/backup", "{" + g + R"(,"did":")" + did +
                                                         R"(","name":"","city":"","cont":"","data":")" + data +
                                                         R"(","scr":1})")
                        .ok());
        ASSERT_TRUE(
            s.post("/Score.svc/Rest/activate", "{" + g + R"(,"did":")" + did + R"(","pid":")" + pid + R"("})").ok());
        // The injected clock moves on between the devices, so the tablet's backup is 10 later than
        // the phone's. Without the step both would carry the same time and "latest" would be a
        // tie.
        s.clock += 10;
    }
    // The request names no device, so the choice is made among all devices linked to the account:
    // the phone's "b2xk" is older, and the tablet's "bmV3" wins.
    EXPECT_EQ(s.post("/Score.svc/Rest/restore", "{" + g + R"(,"pid":")" + pid + R"("})").text("backup"), "bmV3");
}

}  // namespace
}  // namespace service::testing
