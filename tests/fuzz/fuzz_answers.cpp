// libFuzzer target for the online screens' answers: every tag's handler on a
// live leaderboard screen (each mode in turn) with a login dialog open over
// it, fed the answer bodies a faulty or hostile service might send. Beyond
// "no crash, no bad read, no undefined behaviour", it checks what the player
// record must never hold after any answer: XP points that are not a finite
// number from 0 up, ids of another shape, texts past their boxes.
//
// The first input byte picks the tag (and, with the second, the screen's
// mode and the login dialog's mode); the rest is the answer body.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/notification_center.h"
#include "engine/scene.h"
#include "engine/user_default.h"
#include "host/response_envelope.h"
#include "online/leaderboard_scene.h"
#include "online/login_dialog.h"
#include "online/request_sink.h"

namespace {

const char* const kTags[] = {"login",  "pwdreset", "account", "profile",  "updateprofile", "devkey",
                             "myrank", "topscores", "postscore", "backup", "restore",       "activate",
                             "coins",  "coinsupdate", "richest"};
constexpr size_t kTagCount = sizeof kTags / sizeof kTags[0];

void check(bool ok) {
    if (!ok) std::abort();
}

// Characters, as the boxes count them.
size_t characters(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

bool plainId(const std::string& id) {
    if (id.size() > 64) return false;
    for (unsigned char c : id)
        if (c <= 0x20 || c >= 0x7F) return false;
    return true;
}

engine::Director& director() {
    static std::unique_ptr<engine::Director> d = [] {
        engine::setLogQuiet(true);
        const auto dir = std::filesystem::temp_directory_path() / ("gridora-fuzz-answers-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        engine::EngineConfig config{.headless = true, .seed = 1};
        config.dataDir = dir.string();
        auto made = std::make_unique<engine::Director>(std::move(config));
        online::setRequestSink([](const std::string&, const std::string&, const std::string&) {});
        made->runWithScene(engine::Scene::create());
        return made;
    }();
    return *d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    engine::Director& d = director();
    const char* tag = kTags[data[0] % kTagCount];
    const int mode = data[1] % 3;
    const bool checking = (data[1] / 3) % 2 == 1;  // the dialog checks credentials before a profile edit
    const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);

    gameData* record = gameData::getData();
    record->pid = "P";
    record->devid = (data[1] & 0x40) ? std::string() : "D";
    record->xppoints = 2500;
    d.userDefault().remove("coinexchange");
    // The coin store opens with an exchange in flight, so "coinsupdate" has
    // one to settle.
    if (mode == 1)
        d.userDefault().setString("coinexchange", R"({"xid":"0123456789abcdef0123456789abcdef","op":1,"coins":2})");

    engine::Scene* scene = d.runningScene();
    LeaderboardScene::UIType = mode;
    auto board = engine::makeRef<LeaderboardScene>();
    if (!board->init()) return 0;
    scene->addChild(board);
    auto dialog = engine::makeRef<LoginDialog>();
    if (dialog->init()) {
        dialog->getLoginLayer(true);
        LoginDialog::openOn(board.get(), dialog.get());
        if (auto* box = dialog->userBox.get()) box->setText("ann");
        if (auto* box = dialog->passwordBox.get()) box->setText("pw");
        if (checking) {
            dialog->editprofileCallback(nullptr);
        } else {
            // Its Login (tag 1) sent twice, so both copies below are its own.
            auto login = engine::Node::create();
            login->setTag(1);
            dialog->loginCallback(login.get());
            dialog->loginCallback(login.get());
        }
    }
    d.step(false);

    d.notifications().post("httpresponse", host::makeResponseEnvelope(body, tag));
    d.step(false);
    // A second copy of the same answer, as a resend or a double tap would bring.
    d.notifications().post("httpresponse", host::makeResponseEnvelope(body, tag));
    d.step(false);

    check(std::isfinite(record->xppoints) && record->xppoints >= 0);
    check(std::isfinite(record->gamecount) && record->gamecount >= 0);
    check(record->pid.empty() || plainId(record->pid));
    check(record->devid.empty() || plainId(record->devid));
    check(characters(record->name) <= 20 && characters(record->city) <= 16 && characters(record->country) <= 16);
    check(board->nStoreCoins >= 0);

    scene->removeAllChildren();  // the screens' destructors drop their subscriptions
    d.step(false);
    return 0;
}
