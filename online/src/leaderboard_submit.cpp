// The Submit tab: name, city and country for the lists, posting the score,
// backup and restore with the account, the hand-off to the login dialog and
// the action that resumes after a login; the backup text both ways.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "answer.h"
#include "data/game_data.h"
#include "engine/director.h"
#include "engine/json_read.h"
#include "engine/notification_center.h"
#include "common/base64.h"
#include "online/jsonx.h"
#include "online/leaderboard_scene.h"
#include "online/login_dialog.h"

using engine::Node;

namespace {

// The largest XP points a backup may restore: what the service keeps as a score.
constexpr double kMaxXpPoints = 2147483647.0;

// A float sent as a score: the service refuses one past kMaxXpPoints, and a
// float rounds every record from 2147483584 up to 2147483648.
float postedScore(float score) {
    // Floats just below 2147483648 are 128 apart, so this is the last one under the limit. A
    // record of 2147483600 arrives here as 2147483648 and is sent as 2147483520.
    constexpr float kLargest = 2147483520.f;  // the largest float <= kMaxXpPoints
    return score > kLargest ? kLargest : score;
}

// `format` must take exactly one double. Results longer than 95 characters are cut.
std::string formatScore(const char* format, double value) {
    char buf[96];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace

// Sends the list entry and the backup in one request: name, city, country and `scr` for the list,
// and the backup text in base64 as `data`. The two scores come from different places: `scr` is the
// caller's value, while the text holds the one getBackupData reads.
void LeaderboardScene::backupdata(const std::string& game, const std::string& did, const std::string& name,
                                  const std::string& city, const std::string& cont, float score,
                                  const std::string& text) {
    JSONX body;
    body.add("game", game);
    body.add("did", did);
    body.add("name", name);
    body.add("city", city);
    body.add("cont", cont);
    body.add("data", base64::base64_encode(text));
    body.addfloat("scr", postedScore(score));
    online::send("backup", "/Score.svc/Rest/backup", body);
}

// Names both the device and the account, where restoreScore names only the account. The function
// only sends and does not call expectAnswer itself.
void LeaderboardScene::activateBackup(const std::string& game, const std::string& did, const std::string& pid) {
    JSONX body;
    body.add("game", game);
    body.add("did", did);
    body.add("pid", pid);
    online::send("activate", "/Score.svc/Rest/activate", body);
}

// Needs the account's pid. Callers count the request with expectAnswer("restore") before they come
// here.
void LeaderboardScene::restoreScore(const std::string& game, const std::string& pid) {
    JSONX body;
    body.add("game", game);
    body.add("pid", pid);
    online::send("restore", "/Score.svc/Rest/restore", body);
}

std::string LeaderboardScene::getBackupData() {
    const gameData* record = gameData::getData();
    JSONX backup;
    // The points pass through a float, which holds every whole number only up to 16777216. A
    // record of 16777217 is therefore backed up as 16777216.
    backup.addfloat("score", postedScore(static_cast<float>(record->xppoints)));
    backup.addfloat("gamecount", record->gamecount);
    backup.add("sound", "1");
    return backup.getJSON();
}

// Only a record is applied: a JSON object whose "score" is a number the
// record can hold, with "gamecount" a number and "sound" a text when present.
// Anything else changes nothing and is reported as a failed restore.
bool LeaderboardScene::restoreData(std::string text) {
    const auto doc = online::parseObject(text);
    const auto score = doc.FindMember("score");
    if (score == doc.MemberEnd() || !score->value.IsNumber()) return false;
    const double xp = score->value.GetDouble();
    // The isfinite test is needed for NaN, which would pass both comparisons. The limits
    // themselves are accepted, so 0 and 2147483647 can be restored.
    if (!std::isfinite(xp) || xp < 0 || xp > kMaxXpPoints) return false;
    // A backup without "gamecount" sets the count to 0; it does not keep the record's present
    // value.
    float count = 0.f;
    if (const auto it = doc.FindMember("gamecount"); it != doc.MemberEnd()) {
        if (!it->value.IsNumber()) return false;
        const double c = it->value.GetDouble();
        if (!std::isfinite(c) || c < 0 || c > kMaxXpPoints) return false;
        count = static_cast<float>(c);
    }
    bool sound = true;
    if (const auto it = doc.FindMember("sound"); it != doc.MemberEnd()) {
        if (!it->value.IsString()) return false;
        // Only the exact text "0" turns sound off; an empty text or any other word leaves it on.
        // The length is passed along so that a text with a null character inside is compared
        // whole.
        sound = std::string(it->value.GetString(), it->value.GetStringLength()) != "0";
    }
    // The record is first touched here, after every check has passed, so a refused text cannot
    // leave it half changed. Keep new checks above this line.
    gameData* record = gameData::getData();
    record->xppoints = xp;
    record->gamecount = count;
    record->sound = sound;
    record->save();
    // The label exists only once the Submit tab has been built, so it may be missing.
    if (auto* label = myScoreLabel.get()) label->setString(formatScore("My Score:     %.0f", record->xppoints));
    // Tells the listeners the new total as whole-number text, for example "1500".
    engine::Director::get().notifications().post("updateinventory", formatScore("%.0f", record->xppoints));
    return true;
}

// Builds the Submit tab once, for switchTab to hide and show. Every widget has to end up in
// `nodes`: one that is left out would stay visible over the other tabs.
LeaderboardScene::NodeList LeaderboardScene::getSubmitLayer() {
    NodeList nodes;
    const std::string p = pref;
    const int W = nWidth, H = nHeight;
    gameData* record = gameData::getData();
    const int size = static_cast<int>(fFontSize);

    // From 123 with height H - 125 the board ends at H - 2. It starts 7 units above the lower edge
    // of the 130-unit header.
    nodes.push_back(addScaleGraphics(float(W / 2 - 450), 123, 900, float(H - 125), p + "board.png"));
    auto hint = engine::Label::createWithTTF("Enter leaderboard display info or get it from your profile", fontName,
                                             fFontSize, {500, 250}, engine::HAlign::Center, engine::VAlign::Center);
    hint->setTextColor(kAccent);
    hint->setPosition(centreToEngine(float(W / 2 - 100), 180));
    nodes.push_back(hint.get());
    addWidget(hint, nullptr);

    // A stored pid is what counts as being logged in, here and in the callbacks. The same button
    // therefore serves for both login and logout.
    auto* login = addLabelButton(float(W / 2 + 185), 140, [this](Node* s) { loginCallback(s); },
                                 record->pid.empty() ? "Login" : "Logout", &nodes);
    loginButton = login;
    // Must be taken before the next addLabelButton call, which would replace lastButtonLabel with
    // the Sync Profile caption.
    loginButtonLabel = lastButtonLabel;
    nodes.push_back(login);
    nodes.push_back(addLabelButton(float(W / 2 + 185), 240, [this](Node* s) { syncCallback(s); }, "Sync Profile",
                                   &nodes));

    auto* mine = addLabel1(float(W / 2 - 230), 420, "My Score:     " + scoreText, fontName, size);
    mine->setTextColor(kInk);
    myScoreLabel = mine;
    nodes.push_back(mine);

    struct Field {
        int y;
        const char* caption;
        engine::WeakRef<engine::EditBox>* box;
        const char* placeholder;
        int maxLength;
    };
    // Rows are 107 units apart and the boxes 103 tall, which leaves 4 units between them. Each
    // entry carries the address of the member that is to remember its box.
    for (const Field& f : {Field{520, "Name:", &nameEdit, "Enter name", 20},
                           Field{627, "City:", &cityEdit, "Enter City", 16},
                           Field{734, "Country:", &countryEdit, "Enter Country", 16}}) {
        auto* caption = addLabel1(float(W / 2 - 300), float(f.y), f.caption, fontName, size);
        caption->setTextColor(kInk);
        nodes.push_back(caption);
        // The caption takes the design y, but the box wants engine units from the bottom. With H =
        // 1000 the Name row at 520 gives 480.
        auto* box = addEditControl(float(W / 2 + 70), float(H - f.y), f.placeholder, fFontSize, f.maxLength);
        *f.box = box;
        nodes.push_back(box);
    }
    nameEdit->setText(record->name);
    cityEdit->setText(record->city);
    countryEdit->setText(record->country);

    // Four buttons, 175 units apart, fill 700 units. With W = 900 they start at 100, 275, 450 and
    // 625, and faces of 160 leave gaps of 15.
    const int x1 = (W - 700) / 2;
    const float y = float(H - 255);
    auto* post = addLabelButton(float(x1), y, [this](Node* s) { submitCallback(s); }, "Post Score", &nodes);
    postButton = post;
    nodes.push_back(post);
    auto* backup = addLabelButton(float(x1 + 175), y, [this](Node* s) { backupCallback(s); }, "Backup Score", &nodes);
    backupButton = backup;
    nodes.push_back(backup);
    nodes.push_back(addLabelButton(float(x1 + 350), y, [this](Node* s) { restoreCallback(s); }, "Restore Score",
                                   &nodes));
    nodes.push_back(addLabelButton(float(x1 + 525), y, [this](Node* s) { closeCallback(s); }, "Close", &nodes));

    nodes.push_back(addStatusLine());

    // Both buttons send the device key, so they are disabled while there is none. requestDevKey
    // sends nothing if another instance's request is still out.
    if (record->devid.empty()) {
        post->setEnabled(false);
        backup->setEnabled(false);
        requestDevKey();
    }
    nameEdit->setText(record->name);
    cityEdit->setText(record->city);
    countryEdit->setText(record->country);
    return nodes;
}

// Only the three fields of this tab are handled. The null test keeps a null `box` from matching a
// field that no longer exists.
void LeaderboardScene::editBoxTextChanged(engine::EditBox* box, const std::string& text) {
    for (auto* mine : {nameEdit.get(), cityEdit.get(), countryEdit.get()})
        if (mine != nullptr && mine == box) box->setText(text);
}

// `pendingAction` is what userloggedin resumes after the login: 1 sync, 2 restore, 3 backup, 4
// coins, and -1 nothing. Each opening replaces the value, so a plain login does not resume an
// action left from an earlier dialog.
void LeaderboardScene::openAccountDialog(int pendingAction, bool handlesReplies, bool hideSubmitTab) {
    // The post reaches enabledisbalelead, which hides the Submit tab's nodes so that they do not
    // show together with the dialog.
    if (hideSubmitTab) engine::Director::get().notifications().post("enabledisbalelead", "0");
    nPendingAction = pendingAction;
    auto dialog = engine::makeRef<LoginDialog>();
    if (!dialog->init()) return;
    accountDialog = dialog.get();
    dialog->getLoginLayer(handlesReplies);
    LoginDialog::openOn(this, dialog.get());
}

// Shows the Submit tab for "1" and hides it for any other payload, an empty one included. Before
// that tab is built there is nothing to do, and the nodes of the other tabs are not touched.
void LeaderboardScene::enabledisbalelead(const std::string& payload) {
    if (bQuiet) return;
    auto it = tabLayers.find("0");
    if (it == tabLayers.end()) return;
    for (const auto& node : it->second)
        if (auto* n = node.get()) n->setVisible(payload == "1");
}

void LeaderboardScene::userloggedin(const std::string& payload) {
    // Every visible frame resumes here (the challenge board has no login button).
    if (bQuiet || !statusLabel) return;
    setLoginCaption(payload == "1" ? "Logout" : "Login");
    const gameData* record = gameData::getData();
    switch (nPendingAction) {
        // With a pid now in the record, syncCallback takes its request branch and does not open
        // the dialog again.
        case 1: syncCallback(nullptr); break;
        case 2:
            // Restore and backup send directly here and do not go through their button callbacks,
            // so the status line is not cleared first.
            expectAnswer("restore");
            restoreScore(gameData::gameName, record->pid);
            break;
        case 3: backupRecord(static_cast<float>(record->xppoints)); break;
        case 4:
            askCoins();
            if (auto* button = loginButton.get()) button->setTag(1);
            break;
        default: break;
    }
}

// Counts the requests of each kind that are still unanswered. It is called before the request is
// sent, so that the answer cannot arrive uncounted.
void LeaderboardScene::expectAnswer(const std::string& command) { ++m_awaiting[command]; }

// Tells whether this screen asked for the answer and uses up one count. After two "restore"
// requests it returns true twice and then false. A used-up entry stays in the map at 0, so finding
// the key is not enough.
bool LeaderboardScene::takeAnswer(const std::string& command) {
    auto it = m_awaiting.find(command);
    if (it == m_awaiting.end() || it->second == 0) return false;
    --it->second;
    return true;
}

void LeaderboardScene::scoreUpdateNotification(const std::string& payload) {
    if (auto* label = myScoreLabel.get()) label->setString("My Score:   " + payload);
}

// Logging out is purely local: the pid is cleared and saved, and no request goes out. The device
// key and the name, city and country stay in the record.
void LeaderboardScene::loginCallback(Node*) {
    gameData* record = gameData::getData();
    if (!record->pid.empty()) {
        record->pid.clear();
        record->save();
        setLoginCaption("Login");
        return;
    }
    openAccountDialog(-1, true, true);
}

// Fetches the profile of the logged-in account, or opens the dialog with action 1, so that
// userloggedin calls this method again after the login.
void LeaderboardScene::syncCallback(Node*) {
    clearStatus();
    const std::string pid = gameData::getData()->pid;
    if (!pid.empty()) {
        expectAnswer("profile");
        LoginDialog::getProfile(pid);
    }
    else openAccountDialog(1, false, true);
}

// The record's own name, city and country with `score` and the backup text.
void LeaderboardScene::backupRecord(float score) {
    const gameData* record = gameData::getData();
    // "Post Score", "Backup Score" and the resumed backup all count under this one command, so
    // their answers cannot be told apart by the tag.
    expectAnswer("backup");
    backupdata(gameData::gameName, record->devid, record->name, record->city, record->country, score,
               getBackupData());
}

// The score the scene was opened with, as the number a post sends.
float LeaderboardScene::scoreValue() const { return static_cast<float>(std::strtod(scoreText.c_str(), nullptr)); }

// Posts the score without needing an account, unlike backupCallback. The score sent is the one the
// scene was opened with.
void LeaderboardScene::submitCallback(Node*) {
    gameData* record = gameData::getData();
    // The fields must be stored before backupRecord, which reads the name, city and country from
    // the record and not from the boxes. A box that is gone stores an empty text.
    record->name = nameEdit ? nameEdit->text() : std::string();
    record->city = cityEdit ? cityEdit->text() : std::string();
    record->country = countryEdit ? countryEdit->text() : std::string();
    record->save();
    backupRecord(scoreValue());
}

void LeaderboardScene::backupCallback(Node*) {
    clearStatus();
    const gameData* record = gameData::getData();
    // Sends the record's current points, where Post Score uses scoreValue(). Action 3 makes the
    // same call after a login.
    if (!record->pid.empty()) backupRecord(static_cast<float>(record->xppoints));
    else openAccountDialog(3, false, true);
}

void LeaderboardScene::restoreCallback(Node*) {
    clearStatus();
    // A copy of the pid, so the request does not depend on the record staying unchanged. Without a
    // pid the dialog opens with action 2, and userloggedin then sends this same request.
    const std::string pid = gameData::getData()->pid;
    if (!pid.empty()) {
        expectAnswer("restore");
        restoreScore(gameData::gameName, pid);
    }
    else openAccountDialog(2, false, true);
}
