// The coin store: game credits (the XP points) against the account's coins,
// with the checks made before an exchange is sent.
#include <charconv>
#include <cstdio>

#include "answer.h"
#include "coin_exchange.h"
#include "data/game_data.h"
#include "online/jsonx.h"
#include "online/leaderboard_scene.h"

using engine::Node;

namespace {

// coinStoreCallback switches on these tags. Login and logout share one button, whose tag says what
// the next tap does.
enum StoreTag { kLogin = 0, kLogout = 1, kCashOut = 2, kCashIn = 3 };
// Used only in cashIn's message; the limit itself is tested there as 3 * conversionRate and also
// appears in the rules text, so change them together.
constexpr int kMaxCashInCoins = 3;

// The amount box as a whole number: 0 when it does not hold one.
int amountOf(const engine::EditBox* box) {
    if (!box) return 0;
    const std::string& text = box->text();
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12x", " 5", an empty box and a number too large for int all give 0. "-5" does parse, so
    // callers must still refuse amounts below 1.
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

// fmt must hold exactly one conversion for a double; the result is cut to 95 characters.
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

// crd carries the number of coins as text, not game credits. A resend must repeat the same xid, op
// and crd, since the id is how the service knows an exchange it has already seen.
void LeaderboardScene::updateCredits(const std::string& pid, const std::string& crd, int op,
                                     const std::string& xid) {
    JSONX body;
    body.add("pid", pid);
    body.add("crd", crd);
    body.addInt("op", op);
    if (!xid.empty()) body.add("xid", xid);
    online::noteExchangeSent();
    online::send("coinsupdate", "/users.svc/Rest/credits", body);
}

void LeaderboardScene::getCoinStoreLayer(const std::string& text) {
    startMode(text);
    // Stays 0 until a balance arrives, so until then cashIn turns down any valid amount as more
    // than the store holds.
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
    // The caption and the tag must agree; the logout case changes both on this same button.
    login->setTag(loggedIn ? kLogout : kLogin);
    loginButton = login;
    loginButtonLabel = lastButtonLabel;
    if (loggedIn) askCoins();
    addLabelButton(float(x1 + 175), y, action, "Cash Out")->setTag(kCashOut);
    addLabelButton(float(x1 + 350), y, action, "Cash In")->setTag(kCashIn);
    addLabelButton(float(x1 + 525), y, [this](Node* s) { closeCallback(s); }, "Close");

    addStatusLine();
    subscribe("httpresponse", &LeaderboardScene::requestResponse);
    subscribe("userloggedin", &LeaderboardScene::userloggedin);
    // Runs after the status line and the subscription, because it looks at statusLabel to tell an
    // open store from the background instance.
    resendPendingExchange();
}

void LeaderboardScene::askCoins() {
    // An exchange answer heard after this point sets the flag again through showBalanceOf. onCoins
    // then ignores the reply to this request, whose balance may date from before the exchange.
    m_exchangeSeenSinceCoinsAsked = false;
    getCoins(gameData::getData()->pid);
}

// Sends the journalled exchange again with its old id and amount; with an empty journal it does
// nothing, so it may be called at any time.
void LeaderboardScene::resendPendingExchange() {
    const auto pending = online::pendingExchange();
    if (!pending) return;
    // Under the account it was made for, whoever is logged in now.
    const std::string pid = pending->pid.empty() ? gameData::getData()->pid : pending->pid;
    // With no account in the entry and nobody logged in there is no one to send it for; it stays
    // in the journal for a later call.
    if (pid.empty()) return;
    if (!statusLabel) {
        // The background instance: it only settles the exchange.
        bQuiet = true;
        // onExchangeAnswer clears this when the answer for the pending exchange comes, then calls
        // stopListeningWhenIdle.
        bExchangeAwaited = true;
        subscribe("httpresponse", &LeaderboardScene::requestResponse);
    }
    showStatus("Settling your last exchange...", kGreen);
    refreshCoinLines();
    updateCredits(pid, std::to_string(pending->coins), pending->op, pending->xid);
}

// Journals the exchange (one commit), then sends it.
void LeaderboardScene::startExchange(int op, int coins) {
    nPendingAction = op;
    const auto exchange = online::beginExchange(gameData::getData()->pid, op, coins);
    // After beginExchange, so that the coins line already shows the new exchange as pending.
    refreshCoinLines();
    // Takes the coins from the returned exchange, because beginExchange may have clamped them and
    // the request must match the journal.
    updateCredits(exchange.pid, std::to_string(exchange.coins), op, exchange.xid);
}

// The coins line also shows an exchange that waits to be settled: coins on
// their way in (+) or out (-).
void LeaderboardScene::refreshCoinLines() {
    // The labels can be absent, as in the background instance, so each is checked on its own.
    if (auto* label = creditsLabel.get()) label->setString(format("Game Credits: %.0f", gameData::getData()->xppoints));
    auto* label = totalCoinsLabel.get();
    if (!label) return;
    std::string line = "Total Coins: " + std::to_string(nStoreCoins);
    // The sign is the coins' side: cashing out (op 1) raises them, as in "Total Coins: 5 (+2
    // pending)".
    if (const auto pending = online::pendingExchange())
        line += " (" + std::string(pending->op == 1 ? "+" : "-") + std::to_string(pending->coins) + " pending)";
    label->setString(line);
}

void LeaderboardScene::coinStoreCallback(Node* sender) {
    if (!sender || bDialogOpen) return;
    gameData* record = gameData::getData();
    const double credits = record->xppoints;
    // Returns true when nobody is logged in, after opening the account dialog; the tap then ends
    // without an exchange.
    auto needLogin = [&] {
        if (!record->pid.empty()) return false;
        openAccountDialog(4, false, false);
        bQuiet = false;
        return true;
    };
    switch (sender->tag()) {
        case kLogin:
            bQuiet = false;
            openAccountDialog(4, false, false);
            break;
        case kLogout:
            // A pending exchange survives the logout, since its journal entry carries its own pid.
            record->pid.clear();
            record->save();
            setLoginCaption("Login");
            sender->setTag(kLogin);
            break;
        case kCashOut:
        case kCashIn:
            if (needLogin()) break;
            // One exchange at a time: a second tap, or a new amount while the
            // last one is unsettled, sends that one again instead.
            if (online::pendingExchange()) {
                // The resend writes its own status text, so the message below has to follow it to
                // stay visible.
                resendPendingExchange();
                showStatus("Your last exchange is not settled yet, please wait", kRed);
                break;
            }
            // A resend of the last one still out: its late answer would end a new one.
            if (online::exchangeRequestsOut()) {
                showStatus("Your last exchange is not settled yet, please wait", kRed);
                break;
            }
            if (sender->tag() == kCashOut) cashOut(credits);
            else cashIn(credits);
            break;
        default: break;
    }
}

// The amount is in game credits and must be a whole number of coins: at a rate of 500, 1000 starts
// an exchange of 2 coins and 1200 is refused. The credits are not taken here but in
// settleExchange, once the answer confirms it.
void LeaderboardScene::cashOut(double credits) {
    const int amount = amountOf(amountEdit.get());
    char buf[96];
    if (amount < 1) {
        showStatus("Enter a valid amount to cashout", kRed);
    } else if (credits - amount < 0) {
        showStatus("Insufficient credits to cashout!", kRed);
    } else if (amount % conversionRate != 0) {
        std::snprintf(buf, sizeof buf, "Enter multiple of %d", conversionRate);
        showStatus(buf, kRed);
    } else {
        startExchange(1, amount / conversionRate);
    }
}

// Here the amount is in coins, unlike in cashOut. nStoreCoins is compared but not lowered; it
// changes when an answer brings a new balance.
void LeaderboardScene::cashIn(double credits) {
    const int amount = amountOf(amountEdit.get());
    char buf[96];
    // With a rate of 500, a player who has 1500 credits or more is turned away before the amount
    // is even looked at.
    if (credits >= 3.0 * conversionRate) {
        showStatus("You have sufficient credits, no need to cashin", kRed);
    } else if (amount < 1) {
        showStatus("Enter a valid amount to cashin", kRed);
    } else if (nStoreCoins < amount) {
        // Tested before the limit below, so 4 coins typed with 2 in the store reports too few
        // coins, not the maximum.
        showStatus("Insufficient coins in store! re-enter the amount", kRed);
    } else if (static_cast<long long>(conversionRate) * amount > 3LL * conversionRate) {
        // Computed in long long so that a large amount cannot overflow int. At a rate of 500, 3
        // coins give 1500 and pass, while 4 give 2000 and stop here.
        std::snprintf(buf, sizeof buf, "you can not cashin more than %d Coins", kMaxCashInCoins);
        showStatus(buf, kRed);
    } else {
        startExchange(2, amount);
    }
}
