// The coin store's checks before an exchange, its answers, and the challenge
// board's tabs.
#include <gtest/gtest.h>

#include <string>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/user_default.h"
#include "online/leaderboard_scene.h"
#include "online_fixture.h"

namespace {

class CoinStore : public OnlineFixture {
protected:
    // A store logged in to `pid` with `credits`, after a tap on Cash Out of `amount`.
    LeaderboardScene* cashOut(const char* pid, double credits, const char* amount) {
        auto* record = gameData::getData();
        record->pid = pid;
        record->xppoints = credits;
        auto* store = openBoard(1);
        must(store->amountEdit).setText(amount);
        tapText("Cash Out");
        return store;
    }
};

// The id an exchange request carries, or "".
std::string xidOf(const std::string& body) {
    const auto at = body.find(R"("xid":")");
    return at == std::string::npos ? std::string() : body.substr(at + 7, 32);
}

std::string journal() { return engine::Director::get().userDefault().getString("coinexchange"); }

TEST_F(CoinStore, ChecksBeforeAnExchange) {
    struct Case {
        const char* button;
        double credits;
        int storeCoins;
        const char* amount;
        const char* message;  // "" when the exchange is sent
        const char* sent;     // the body up to its "xid"
    };
    const Case cases[] = {
        {"Cash Out", 5000, 0, "2500", "Enter multiple of 1000", ""},
        {"Cash Out", 1500, 0, "2000", "Insufficient credits to cashout!", ""},
        {"Cash Out", 5000, 0, "abc", "Enter a valid amount to cashout", ""},
        {"Cash Out", 5000, 0, "", "Enter a valid amount to cashout", ""},
        {"Cash Out", 5000, 0, "2000", "", R"({"pid":"P","crd":"2","op":1,"xid":")"},
        {"Cash In", 3000, 9, "1", "You have sufficient credits, no need to cashin", ""},
        {"Cash In", 2999, 9, "0", "Enter a valid amount to cashin", ""},
        {"Cash In", 2999, 2, "3", "Insufficient coins in store! re-enter the amount", ""},
        {"Cash In", 2999, 9, "4", "you can not cashin more than 3 Coins", ""},
        {"Cash In", 2999, 9, "3", "", R"({"pid":"P","crd":"3","op":2,"xid":")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.amount);
        auto* record = gameData::getData();
        record->pid = "P";
        record->xppoints = c.credits;
        director().userDefault().remove("coinexchange");
        auto* store = openBoard(1);
        store->nStoreCoins = c.storeCoins;
        must(store->amountEdit).setText(c.amount);
        m_sent.clear();
        tapText(c.button);
        EXPECT_EQ(store->statusLabel->string(), c.message);
        const auto sent = sentWith("coinsupdate");
        if (*c.sent) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].body.substr(0, std::string(c.sent).size()), c.sent);
            const std::string xid = xidOf(sent[0].body);
            EXPECT_EQ(xid.find_first_not_of("0123456789abcdef"), std::string::npos);
            EXPECT_NE(journal().find(xid), std::string::npos) << "journalled before it is sent";
            answer("coinsupdate", R"({"status":"error","error":"Not enough coins","http":409})");
        } else {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(journal(), "");
        }
        m_scene->removeAllChildren();
        stepFrames(1);
    }
}

TEST_F(CoinStore, AnExchangeAppliesOnceFromItsAnswer) {
    auto* record = gameData::getData();
    record->pid = "P";
    record->xppoints = 5000;
    auto* store = openBoard(1);
    ASSERT_EQ(sentWith("coins").size(), 1u) << "an account's coins are fetched at once";
    answer("coins", R"({"status":"success","crd":"12"})");
    EXPECT_TRUE(showsText("Total Coins: 12"));
    EXPECT_EQ(store->nStoreCoins, 12);
    EXPECT_EQ(store->statusLabel->string(), "Successfully fetched coins!");

    // A double tap sends the one exchange twice, never a second one.
    must(store->amountEdit).setText("2000");
    tapText("Cash Out");
    tapText("Cash Out");
    const auto sent = sentWith("coinsupdate");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body, sent[1].body);
    EXPECT_EQ(store->statusLabel->string(), "Your last exchange is not settled yet, please wait");
    const std::string xid = xidOf(sent[0].body);

    answer("coinsupdate", R"({"status":"success","crd":"14","xid":"someoneelse"})");
    EXPECT_DOUBLE_EQ(record->xppoints, 5000) << "an answer for another exchange";
    answer("coinsupdate", R"({"status":"success","crd":"14","xid":")" + xid + R"("})");
    EXPECT_EQ(store->statusLabel->string(), "Coins chashedout successfully!");
    EXPECT_DOUBLE_EQ(record->xppoints, 3000) << "cashed-out credits leave the game";
    EXPECT_DOUBLE_EQ(director().userDefault().getDouble("xppoints"), 3000);
    EXPECT_EQ(journal(), "") << "settled in the same commit";
    EXPECT_TRUE(showsText("Game Credits: 3000"));
    EXPECT_TRUE(showsText("Total Coins: 14"));
    answer("coinsupdate", R"({"status":"success","crd":"14","xid":")" + xid + R"("})");
    EXPECT_DOUBLE_EQ(record->xppoints, 3000) << "the second answer of a resend changes nothing";

    // The balance shown is the service's, whatever the client thought.
    record->xppoints = 500;
    must(store->amountEdit).setText("2");
    tapText("Cash In");
    answer("coinsupdate", R"({"status":"success","crd":"5"})");
    EXPECT_EQ(store->statusLabel->string(), "Coins cashedin successfully!");
    EXPECT_DOUBLE_EQ(record->xppoints, 2500);
    EXPECT_EQ(store->nStoreCoins, 5);
    EXPECT_TRUE(showsText("Total Coins: 5"));
}

// A refusal carries no "xid" (nor does the host's failure body), so it can
// only be told apart while every request out is for the one exchange: a new
// exchange waits until the resends of the last one have all been answered.
TEST_F(CoinStore, ALateAnswerOfTheLastExchangeNeverEndsTheNext) {
    auto* record = gameData::getData();
    auto* store = cashOut("P", 5000, "1000");
    tapText("Cash Out");  // the same exchange, sent twice
    const std::string first = xidOf(sentWith("coinsupdate")[0].body);
    answer("coinsupdate", R"({"status":"success","crd":"1","xid":")" + first + R"("})");
    EXPECT_DOUBLE_EQ(record->xppoints, 4000);
    m_sent.clear();
    tapText("Cash Out");
    EXPECT_TRUE(sentWith("coinsupdate").empty()) << "the resend is still out";
    EXPECT_EQ(store->statusLabel->string(), "Your last exchange is not settled yet, please wait");
    EXPECT_EQ(journal(), "");
    answer("coinsupdate", R"({"status":"error","error":"the service answered HTTP 409","http":409})");
    tapText("Cash Out");
    ASSERT_EQ(sentWith("coinsupdate").size(), 1u);
    const std::string second = xidOf(sentWith("coinsupdate")[0].body);
    EXPECT_NE(second, first);
    EXPECT_NE(journal(), "");
    answer("coinsupdate", R"({"status":"success","crd":"2","xid":")" + second + R"("})");
    EXPECT_DOUBLE_EQ(record->xppoints, 3000);
    EXPECT_EQ(store->nStoreCoins, 2);
}

// What a failed or odd answer leaves: a refusal settles the exchange with no
// change; no answer, a server error, a body that is not an answer or a
// success without a usable balance keeps it for a resend.
TEST_F(CoinStore, FailedExchangeAnswers) {
    struct Case {
        const char* answer;
        bool kept;
    };
    const Case cases[] = {
        {R"({"status":"error","error":"Not enough coins","http":409})", false},
        {R"({"status":"error"})", false},
        {R"({"status":"error","error":"the service did not answer in time","http":0})", true},
        {R"({"status":"error","error":"the service answered HTTP 500","http":500})", true},
        {R"({"status":"success"})", true},
        {R"({"status":"success","crd":"-4"})", true},
        {R"({"status":"success","crd":"2147483648"})", true},
        {R"({"status":"success","crd":"1e3"})", true},
        {R"({"status":"success","crd":[1]})", true},
        {"not json", true},
        {R"({"crd":"3"})", true},
        {"{\"status\":\"success\",\"devid\":\"\x01\"}", true},  // a raw control byte: not JSON
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        auto* record = gameData::getData();
        record->pid = "P";
        record->xppoints = 2000;
        director().userDefault().remove("coinexchange");
        auto* store = openBoard(1);
        must(store->amountEdit).setText("1000");
        tapText("Cash Out");
        answer("coinsupdate", c.answer);
        EXPECT_EQ(store->statusLabel->string(), "Error! while updating coins");
        EXPECT_DOUBLE_EQ(record->xppoints, 2000);
        EXPECT_EQ(!journal().empty(), c.kept);
        EXPECT_EQ(showsText("Total Coins: 0 (+1 pending)"), c.kept);
        m_scene->removeAllChildren();
        stepFrames(1);
    }
}

TEST_F(CoinStore, CoinBalancesAreBounded) {
    for (const char* crd : {R"("-4")", R"("abc")", R"("")", R"("99999999999")", "-1", "1.5", "null", "{}"}) {
        SCOPED_TRACE(crd);
        gameData::getData()->pid = "P";
        auto* store = openBoard(1);
        answer("coins", std::string(R"({"status":"success","crd":)") + crd + "}");
        EXPECT_EQ(store->statusLabel->string(), "Error! while retrieving coins");
        EXPECT_TRUE(showsText("Total Coins: 0"));
        EXPECT_EQ(store->nStoreCoins, 0);
        m_scene->removeAllChildren();
        stepFrames(1);
    }
    auto* store = openBoard(1);
    answer("coins", R"({"status":"success","crd":2147483647})");
    EXPECT_EQ(store->nStoreCoins, 2147483647);
}

// An account near the top of the range: a cash-out past INT_MAX coins is
// applied by the service; its answer names the exchange, so it settles even
// though the store cannot show the balance.
TEST_F(CoinStore, AnExchangePastTheLargestBalanceSettles) {
    for (const char* crd : {R"("2147483648")", R"("99999999999")", "null"}) {
        SCOPED_TRACE(crd);
        auto* record = gameData::getData();
        record->pid = "P";
        record->xppoints = 2147483647.0;
        director().userDefault().remove("coinexchange");
        auto* store = openBoard(1);
        answer("coins", R"({"status":"success","crd":2147483647})");
        must(store->amountEdit).setText("2000");
        tapText("Cash Out");
        const std::string xid = xidOf(sentWith("coinsupdate").back().body);
        answer("coinsupdate", std::string(R"({"status":"success","crd":)") + crd + R"(,"xid":")" + xid + R"("})");
        EXPECT_DOUBLE_EQ(record->xppoints, 2147481647.0);
        EXPECT_EQ(journal(), "");
        EXPECT_EQ(store->nStoreCoins, 2147483647) << "the last balance it could read";
        m_scene->removeAllChildren();
        stepFrames(1);
    }
}

// A journalled exchange is sent again by the store when it opens and by the
// background instance at start, which settles it without a screen.
TEST_F(CoinStore, APendingExchangeIsSentAgain) {
    auto* record = gameData::getData();
    record->pid = "P";
    record->xppoints = 4000;
    const std::string entry = R"({"xid":"0123456789abcdef0123456789abcdef","op":1,"coins":3})";
    director().userDefault().setString("coinexchange", entry);
    openBoard(1);
    ASSERT_EQ(sentWith("coinsupdate").size(), 1u);
    EXPECT_EQ(sentWith("coinsupdate")[0].body,
              R"({"pid":"P","crd":"3","op":1,"xid":"0123456789abcdef0123456789abcdef"})");
    EXPECT_TRUE(showsText("Settling your last exchange..."));
    EXPECT_TRUE(showsText("Total Coins: 0 (+3 pending)")) << "the store shows what waits";
    m_scene->removeAllChildren();
    stepFrames(1);
    m_sent.clear();

    auto* background = openBoard(3);
    background->resendPendingExchange();
    ASSERT_EQ(sentWith("coinsupdate").size(), 1u);
    answer("topscores", R"({"status":"success","list":[]})");
    answer("coinsupdate", R"({"status":"success","crd":"3","xid":"0123456789abcdef0123456789abcdef"})");
    EXPECT_DOUBLE_EQ(record->xppoints, 1000);
    EXPECT_EQ(journal(), "");
    answer("coinsupdate", R"({"status":"success","crd":"3","xid":"0123456789abcdef0123456789abcdef"})");
    EXPECT_DOUBLE_EQ(record->xppoints, 1000);

    // A damaged journal entry is dropped, never sent.
    for (const char* bad : {"{", R"({"xid":"short","op":1,"coins":3})", R"({"xid":"0123456789abcdef0123456789abcdef","op":3,"coins":3})",
                            R"({"xid":"0123456789abcdef0123456789abcdef","op":1,"coins":0})",
                            R"({"xid":"0123456789abcdef0123456789abcdef","op":1,"coins":1,"pid":""})",
                            R"({"xid":"0123456789abcdef0123456789abcdef","op":1,"coins":1,"pid":7})"}) {
        m_sent.clear();
        director().userDefault().setString("coinexchange", bad);
        openBoard(3)->resendPendingExchange();
        EXPECT_TRUE(sentWith("coinsupdate").empty()) << bad;
        EXPECT_EQ(journal(), "");
    }
}

// An exchange belongs to the account it was made for: after a logout and a
// login to another account it is still sent (and settled) under the first,
// never taken by the second as an exchange of its own.
TEST_F(CoinStore, APendingExchangeKeepsItsAccount) {
    auto* record = gameData::getData();
    auto* store = cashOut("A", 3000, "2000");
    ASSERT_EQ(sentWith("coinsupdate").size(), 1u);
    const std::string xid = xidOf(sentWith("coinsupdate")[0].body);
    answer("coinsupdate", R"({"status":"error","error":"the service did not answer in time","http":0})");
    ASSERT_NE(journal(), "");
    tapText("Logout");
    record->pid = "B";
    m_sent.clear();
    store = openBoard(1);
    answer("coins", R"({"status":"success","crd":"7"})");
    const auto sent = sentWith("coinsupdate");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"pid":"A","crd":"2","op":1,"xid":")" + xid + R"("})");
    answer("coinsupdate", R"({"status":"success","crd":"40","xid":")" + xid + R"("})");
    EXPECT_DOUBLE_EQ(record->xppoints, 1000);
    EXPECT_EQ(journal(), "");
    EXPECT_EQ(store->nStoreCoins, 7) << "B's store does not show A's balance";

    // Logged out: still settled under its account.
    record->pid.clear();
    director().userDefault().setString("coinexchange", R"({"xid":")" + xid + R"(","op":2,"coins":1,"pid":"A"})");
    m_sent.clear();
    openBoard(1);
    ASSERT_EQ(sentWith("coinsupdate").size(), 1u);
    EXPECT_EQ(sentWith("coinsupdate")[0].body, R"({"pid":"A","crd":"1","op":2,"xid":")" + xid + R"("})");
}

TEST_F(CoinStore, WithoutAnAccountTheLoginComesFirst) {
    auto* store = openBoard(1);
    must(store->amountEdit).setText("1000");
    tapText("Cash Out");
    EXPECT_TRUE(sentWith("coinsupdate").empty());
    ASSERT_NE(store->accountDialog.get(), nullptr);
    EXPECT_EQ(store->nPendingAction, 4);
    gameData::getData()->pid = "P";
    must(store->accountDialog).closeCallback();
    stepFrames(1);
    director().notifications().post("userloggedin", "1");
    EXPECT_EQ(sentWith("coins").size(), 1u);
    EXPECT_TRUE(showsText("Logout"));
    EXPECT_EQ(must(store->loginButton).tag(), 1);
}

// Each form of the screen closes on the back key (Escape) as by its Close,
// back to the screen it was opened over.
TEST_F(CoinStore, BackKeyClosesEachForm) {
    gameData::getData()->devid = "D";
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        LeaderboardScene::UIType = mode;
        director().pushScene(LeaderboardScene::scene());
        stepFrames(1);
        ASSERT_EQ(director().sceneCount(), 2u);
        director().queueInput(engine::KeyEvent{.pressed = true, .code = engine::kKeyBack});
        director().queueInput(engine::KeyEvent{.pressed = false, .code = engine::kKeyBack});
        stepFrames(1);
        EXPECT_EQ(director().sceneCount(), 1u);
        EXPECT_EQ(director().runningScene(), m_scene);
    }
}

TEST_F(CoinStore, ChallengeBoardTabs) {
    LeaderboardScene::bRichest = true;
    auto* board = openBoard(2);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(board->tabButtons[i].get(), nullptr);
        EXPECT_FLOAT_EQ(must(board->tabButtons[i]).boundingBox().origin.x, 40.f + 180.f * float(i));
    }
    EXPECT_EQ(board->tabButtons[4].get(), nullptr);
    EXPECT_TRUE(showsText("See Top Challengers"));
    EXPECT_EQ(must(board->challengeCells[0]).string(), "-");
    tapText("1 To 1");
    EXPECT_FALSE(showsText("See Top Challengers"));
    EXPECT_FALSE(showsText("-"));
    ASSERT_EQ(sentWith("topscores").size(), 1u);
    EXPECT_NE(sentWith("topscores")[0].body.find("\"daily\""), std::string::npos);
    tapText("Global");
    // The game buttons post the record's own name, city and country.
    gameData::getData()->name = "Ann";
    tapText("100 Games");  // Backup Score: needs an account
    ASSERT_NE(board->accountDialog.get(), nullptr);
    must(board->accountDialog).closeCallback();
    stepFrames(1);
    tapText("50 Games");
    ASSERT_EQ(sentWith("backup").size(), 1u);
    EXPECT_NE(sentWith("backup")[0].body.find(R"("name":"Ann")"), std::string::npos);
}

}  // namespace
