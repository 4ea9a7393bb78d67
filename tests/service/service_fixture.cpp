/*
 * Builds the rules and an HTTP server over them, runs the server on its own thread, and talks to
 * it through real loopback requests. The constructor settles folder, database and config before
 * the rules, and binds the port before the thread starts; the destructor undoes this in reverse.
 * The protocol helpers write their JSON by joining strings and go through post(), which turns the
 * response into a Reply.
 */
#include "service_fixture.h"

#include <cstdlib>

#include "service/sql.h"

namespace service::testing {

TestService::TestService(std::function<void(Config&)> tweak) {
    suffix = randomHex(4);
    game = "g" + suffix;
    folder = std::filesystem::temp_directory_path() / ("gridora-service-test-" + randomHex(6));
    std::filesystem::create_directories(folder);
    const char* env = std::getenv("GRIDORA_TEST_DB");
    // An empty variable counts as unset, so the SQLite file is used then too.
    dbUrl = env && *env ? env : (folder / "service.db").string();

    Config config;
    config.credential = kCredential;
    config.key1 = kKey1;
    config.key2 = kKey2;
    config.passwordIterations = 1000;  // fast tests; the service's default is 600,000
    config.outboxDir = (folder / "outbox").string();
    config.resetUrl = "http://127.0.0.1/reset";
    // Read anew at each call, so a test that changes `clock` moves the service's time while it
    // runs; atomic because other threads read it.
    config.clock = [this] { return clock.load(); };
    // Runs after the defaults, so it can override each of them, and before the rules get the
    // config.
    if (tweak) tweak(config);
    rules = std::make_unique<Rules>(config, openStore(dbUrl));
    // The rate limits live in the database and key on 127.0.0.1, which every
    // fixture shares: on a database the whole run shares (its tests run one
    // after another), each fixture starts with none counted, as on its own file.
    if (env && *env) sql::openDatabase(dbUrl)->connect()->exec("DELETE FROM rate_limits", {});
    server = std::make_unique<Server>(*rules, ServerOptions{.threads = 32});
    // Port 0 lets the system choose; clients ask server->port() for the result.
    if (!server->bind("127.0.0.1", 0)) throw std::runtime_error("cannot bind");
    m_thread = std::thread([this] { server->run(); });  // bound and listening already
}

TestService::~TestService() {
    server->stop();
    // A thread still joinable when destroyed would terminate the process.
    m_thread.join();
    server.reset();
    rules.reset();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

Reply TestService::post(const std::string& path, const std::string& body, const char* auth) {
    httplib::Client client("127.0.0.1", server->port());
    httplib::Headers headers;
    if (auth) headers.emplace("VelmorAuth", std::string("Basic ") + auth);
    Reply reply;
    const auto res = client.Post(path, headers, body, "application/json");
    // Without a response the status stays 0 and the JSON null, so text() gives "" and ok() is
    // false.
    if (!res) return reply;
    reply.status = res->status;
    reply.body = res->body;
    reply.json.Parse(res->body.c_str());
    return reply;
}

Reply TestService::get(const std::string& path) {
    httplib::Client client("127.0.0.1", server->port());
    Reply reply;
    const auto res = client.Get(path);
    if (!res) return reply;
    reply.status = res->status;
    reply.body = res->body;
    reply.json.Parse(res->body.c_str());
    return reply;
}

std::string TestService::newDevice() {
    return post("/Score.svc/Rest/devid", R"({"game":")" + game + R"("})").text("devid");
}

Reply TestService::score(const std::string& did, double scr, const std::string& name, const std::string& path) {
    // Values go in unescaped: a quote in `name` would end the string early. A `scr` of 5 is sent
    // as 5.000000.
    return post("/Score.svc/Rest/" + path, R"({"game":")" + game + R"(","did":")" + did + R"(","name":")" + name +
                                               R"(","city":"c","cont":"k","data":"e30=","scr":)" +
                                               std::to_string(scr) + "}");
}

std::string TestService::newAccount(const std::string& user, const std::string& password, const std::string& email) {
    const Reply r = post("/users.svc/Rest/account1", R"({"name":"N","email":")" + seal(email) + R"(","uid":")" +
                                                         seal(user) + R"(","pass":")" + seal(password) +
                                                         R"(","type":1})");
    return r.text("pid");
}

Reply TestService::list(const std::string& did, const std::string& report, int cat, int count, int asc) {
    return post("/Score.svc/Rest/topscores", R"({"game":")" + game + R"(","report":")" + report + R"(","did":")" +
                                                 did + R"(","count":)" + std::to_string(count) + R"(,"asc":)" +
                                                 std::to_string(asc) + R"(,"cat":)" + std::to_string(cat) + "}");
}

}  // namespace service::testing
