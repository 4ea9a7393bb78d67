// The coin store's checks before an exchange, its answers, and the challenge
// board's tabs.
#include <gtest/gtest.h>

#include <string>

#include "data/game_data.h"
#include "engine/director.h"
#include "online/leaderboard_scene.h"
#include "online_fixture.h"

namespace {

using CoinStore = OnlineFixture;

TEST_F(CoinStore, ChecksBeforeAnExchange) {
    struct Case {
        const char* button;
        double credits;
        int storeCoins;
        const char* amount;
        const char* message;  // "" when the exchange is sent
        const char* sent;
    };
    const Case cases[] = {
        {"Cash Out", 5000, 0, "2500", "Enter multiple of 1000", ""},
        {"Cash Out", 1500, 0, "2000", "Insufficient credits to cashout!", ""},
        {"Cash Out", 5000, 0, "abc", "Enter a valid amount to cashout", ""},
        {"Cash Out", 5000, 0, "", "Enter a valid amount to cashout", ""},
        {"Cash Out", 5000, 0, "2000", "", R"({"pid":"P","crd":"2","op":1})"},
        {"Cash In", 3000, 9, "1", "You have sufficient credits, no need to cashin", ""},
        {"Cash In", 2999, 9, "0", "Enter a valid amount to cashin", ""},
        {"Cash In", 2999, 2, "3", "Insufficient coins in store! re-enter the amount", ""},
        {"Cash In", 2999, 9, "4", "you can not cashin more than 3 Coins", ""},
        {"Cash In", 2999, 9, "3", "", R"({"pid":"P","crd":"3","op":2})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.amount);
        auto* record = gameData::getData();
        record->pid = "P";
        record->xppoints = c.credits;
        auto* store = openBoard(1);
        store->nStoreCoins = c.storeCoins;
        must(store->amountEdit).setText(c.amount);
        m_sent.clear();
        tapText(c.button);
        EXPECT_EQ(store->statusLabel->string(), c.message);
        const auto sent = sentWith("coinsupdate");
        if (*c.sent) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].body, c.sent);
        } else {
            EXPECT_TRUE(sent.empty());
        }
        m_scene->removeAllChildren();
        stepFrames(1);
    }
}

TEST_F(CoinStore, CoinsFillTheCountAndAnExchangeMovesTheCredits) {
    auto* record = gameData::getData();
    record->pid = "P";
    record->xppoints = 5000;
    auto* store = openBoard(1);
    ASSERT_EQ(sentWith("coins").size(), 1u) << "an account's coins are fetched at once";
    answer("coins", R"({"status":"success","crd":"12"})");
    EXPECT_TRUE(showsText("Total Coins: 12"));
    EXPECT_EQ(store->nStoreCoins, 12);
    EXPECT_EQ(store->statusLabel->string(), "Successfully fetched coins!");

    must(store->amountEdit).setText("2000");
    tapText("Cash Out");
    answer("coinsupdate", R"({"status":"success"})");
    EXPECT_EQ(store->statusLabel->string(), "Coins chashedout successfully!");
    EXPECT_DOUBLE_EQ(record->xppoints, 3000) << "cashed-out credits leave the game";
    EXPECT_TRUE(showsText("Game Credits: 3000"));
    EXPECT_TRUE(showsText("Total Coins: 14"));
    answer("coinsupdate", R"({"status":"success"})");
    EXPECT_DOUBLE_EQ(record->xppoints, 3000) << "one answer, one exchange";

    record->xppoints = 500;
    must(store->amountEdit).setText("2");
    tapText("Cash In");
    answer("coinsupdate", R"({"status":"success"})");
    EXPECT_EQ(store->statusLabel->string(), "Coins cashedin successfully!");
    EXPECT_DOUBLE_EQ(record->xppoints, 2500);
    EXPECT_EQ(store->nStoreCoins, 12);

    must(store->amountEdit).setText("1");
    tapText("Cash In");
    answer("coinsupdate", R"({"status":"error"})");
    EXPECT_EQ(store->statusLabel->string(), "Error! while updating coins");
    EXPECT_DOUBLE_EQ(record->xppoints, 2500);
    answer("coins", R"({"status":"success"})");
    EXPECT_EQ(store->statusLabel->string(), "Error! while retrieving coins");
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
