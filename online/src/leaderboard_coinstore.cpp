// The coin store: game credits (the XP points) against the account's coins,
// with the checks made before an exchange is sent.
#include <charconv>
#include <cstdio>

#include "answer.h"
#include "data/game_data.h"
#include "online/jsonx.h"
#include "online/leaderboard_scene.h"

using engine::Node;

namespace {

enum StoreTag { kLogin = 0, kLogout = 1, kCashOut = 2, kCashIn = 3 };
constexpr int kMaxCashInCoins = 3;

// The amount box as a whole number: 0 when it does not hold one.
int amountOf(const engine::EditBox* box) {
    if (!box) return 0;
    const std::string& text = box->text();
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string format(const char* fmt, double value) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

}  // namespace

void LeaderboardScene::getCoins(const std::string& pid) {
    JSONX body;
    body.add("pid", pid);
    online::send("coins", "/users.svc/Rest/coins", body);
}

void LeaderboardScene::updateCredits(const std::string& pid, const std::string& crd, int op) {
    JSONX body;
    body.add("pid", pid);
    body.add("crd", crd);
    body.addInt("op", op);
    online::send("coinsupdate", "/users.svc/Rest/credits", body);
}

void LeaderboardScene::getCoinStoreLayer(const std::string& text) {
    startMode(text);
    nStoreCoins = 0;
    const int W = nWidth, H = nHeight;
    const int unit = fontSize(1.0);
    const gameData* record = gameData::getData();

    addScaleGraphics(0, 0, float(W), float(H), std::string(pref) + "loginbg.png");
    addLabel1(float(W / 2), 35, "Velmor Coin Store", fontName, unit)->setTextColor(kInk);
    totalCoinsLabel = addLabel1(float(W / 2), 135, "Total Coins: 0", fontName, unit);
    totalCoinsLabel->setTextColor(kInk);
    creditsLabel = addLabel1(float(W / 2), 215, format("Game Credits: %.0f", record->xppoints), fontName, unit);
    creditsLabel->setTextColor(kInk);

    char rules[400];
    std::snprintf(rules, sizeof rules,
                  "Enter amount you want to Cashin/ Cashout, please note that you will not be able to cashin back to "
                  "game to post on score leaderboard until total credits are below threshould (%d) and you can "
                  "cashin upto %d  credits. Them conversion rate: 1 Coin = %d credits",
                  conversionRate, 3 * conversionRate, conversionRate);
    auto note = [this, W](const std::string& s, float y) {
        auto label = engine::Label::createWithTTF(s, fontName, fontUnit() * 0.8f, {700, 450}, engine::HAlign::Center,
                                                  engine::VAlign::Top);
        label->setTextColor(kInk);
        label->setPosition(centreToEngine(float(W / 2), y));
        addWidget(label, nullptr);
    };
    note(rules, 500);
    note("Your coins are listed on the Richest leaderboard, and you can spend them in the other Velmor games.", 800);

    addLabel1(150, float(H - 480), "Enter amount:", fontName, static_cast<int>(fFontSize))->setTextColor(kInk);
    amountEdit = addEditControl(float(W / 2), 400, "Tap to enter amount", fontUnit() * 0.8f, 5);

    const int x1 = (W - 700) / 2;
    const float y = float(H - 255);
    auto action = [this](Node* s) { coinStoreCallback(s); };
    const bool loggedIn = !record->pid.empty();
    auto* login = addLabelButton(float(x1), y, action, loggedIn ? "Logout" : "Login");
    login->setTag(loggedIn ? kLogout : kLogin);
    loginButton = login;
    loginButtonLabel = lastButtonLabel;
    if (loggedIn) getCoins(record->pid);
    addLabelButton(float(x1 + 175), y, action, "Cash Out")->setTag(kCashOut);
    addLabelButton(float(x1 + 350), y, action, "Cash In")->setTag(kCashIn);
    addLabelButton(float(x1 + 525), y, [this](Node* s) { closeCallback(s); }, "Close");

    addStatusLine();
    subscribe("httpresponse", &LeaderboardScene::requestResponse);
    subscribe("userloggedin", &LeaderboardScene::userloggedin);
}

void LeaderboardScene::refreshCoinLines() {
    if (auto* label = creditsLabel.get()) label->setString(format("Game Credits: %.0f", gameData::getData()->xppoints));
    if (auto* label = totalCoinsLabel.get()) label->setString("Total Coins: " + std::to_string(nStoreCoins));
}

void LeaderboardScene::coinStoreCallback(Node* sender) {
    if (!sender || bDialogOpen) return;
    gameData* record = gameData::getData();
    const double credits = record->xppoints;
    auto refuse = [this](const std::string& text) { showStatus(text, kRed); };
    auto needLogin = [&] {
        if (!record->pid.empty()) return false;
        openAccountDialog(4, false, false);
        bQuiet = false;
        return true;
    };
    char buf[96];
    switch (sender->tag()) {
        case kLogin:
            bQuiet = false;
            openAccountDialog(4, false, false);
            break;
        case kLogout:
            record->pid.clear();
            record->save();
            setLoginCaption("Login");
            sender->setTag(kLogin);
            break;
        case kCashOut: {
            if (needLogin()) break;
            const int amount = amountOf(amountEdit.get());
            if (amount < 1) {
                refuse("Enter a valid amount to cashout");
            } else if (credits - amount < 0) {
                refuse("Insufficient credits to cashout!");
            } else if (amount % conversionRate != 0) {
                std::snprintf(buf, sizeof buf, "Enter multiple of %d", conversionRate);
                refuse(buf);
            } else {
                nPendingAction = 1;
                nCoinsInFlight = amount / conversionRate;
                updateCredits(record->pid, std::to_string(amount / conversionRate), 1);
            }
            break;
        }
        case kCashIn: {
            if (needLogin()) break;
            const int amount = amountOf(amountEdit.get());
            if (credits >= 3.0 * conversionRate) {
                refuse("You have sufficient credits, no need to cashin");
            } else if (amount < 1) {
                refuse("Enter a valid amount to cashin");
            } else if (nStoreCoins < amount) {
                refuse("Insufficient coins in store! re-enter the amount");
            } else if (static_cast<long long>(conversionRate) * amount > 3LL * conversionRate) {
                std::snprintf(buf, sizeof buf, "you can not cashin more than %d Coins", kMaxCashInCoins);
                refuse(buf);
            } else {
                nPendingAction = 2;
                nCoinsInFlight = amount;
                updateCredits(record->pid, amountEdit->text(), 2);
            }
            break;
        }
        default: break;
    }
}
