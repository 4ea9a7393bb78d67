// The leaderboard screen: tabs built once, list answers into rows, the quiet
// background instance, answer routing, the Submit tab's flows and the backup
// text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/notification_center.h"
#include "common/base64.h"
#include "online/leaderboard_scene.h"
#include "online_fixture.h"

namespace {

using Board = OnlineFixture;

std::string rowText(LeaderboardScene* board, size_t i) {
    auto* table = board->listTable.get();
    auto cell = board->tableCellAtIndex(table, i);
    std::string out;
    for (const auto& child : cell->children()) {
        if (auto* l = dynamic_cast<engine::Label*>(child.get())) out += "[" + l->string() + "]";
        if (auto* s = dynamic_cast<engine::Sprite*>(child.get())) out += s->texture()->file();
    }
    return out;
}

TEST_F(Board, TabBarLayoutFollowsRichest) {
    struct Case {
        bool richest;
        int tabs;
        float firstX, width;
    };
    for (const Case c : {Case{false, 5, -10, 160}, Case{true, 6, 0, 130}}) {
        LeaderboardScene::bRichest = c.richest;
        auto* board = openBoard(0);
        for (int i = 0; i < 6; ++i) {
            auto* tab = board->tabButtons[i].get();
            ASSERT_EQ(tab != nullptr, i < c.tabs);
            if (!tab) continue;
            const auto box = tab->boundingBox();
            EXPECT_FLOAT_EQ(box.origin.x, c.firstX + c.width * float(i));
        }
        m_scene->removeAllChildren();
        stepFrames(1);
    }
}

TEST_F(Board, EachListTabIsBuiltOnceAndKeepsItsRows) {
    gameData::getData()->devid = "D1";
    auto* board = openBoard(0);
    tapText("Today");
    tapText("Week");
    tapText("Today");
    const auto lists = sentWith("topscores");
    ASSERT_EQ(lists.size(), 2u) << "showing a built tab again sends nothing";
    EXPECT_EQ(lists[0].body, R"({"game":"gridora","report":"daily","did":"D1","count":10,"asc":0,"cat":1})");
    EXPECT_EQ(lists[1].body, R"({"game":"gridora","report":"weekly","did":"D1","count":10,"asc":0,"cat":1})");
    tapText("Ahead Players");
    EXPECT_NE(sentWith("topscores")[2].body.find(R"("report":"all","did":"D1","count":10,"asc":0,"cat":2)"),
              std::string::npos);

    // The answer fills the tab built last.
    answer("topscores", R"({"status":"success","rank":"4","list":[
        {"name":"Zoë","city":"Köln","cont":"DE","scr":"1234","pid":"x"},
        {"name":"Bo","scr":"lots"},
        {"name":7,"city":"","cont":"","scr":"12.5"}]})");
    ASSERT_EQ(board->numberOfCellsInTableView(board->listTable.get()), 3u);
    EXPECT_EQ(rowText(board, 0), "leaderboard/liststripe2.png[1.][1234][Zoë][Köln / DE]");
    EXPECT_EQ(rowText(board, 1), "leaderboard/liststripe1.png[2.][0][Bo][ / ]");
    EXPECT_EQ(rowText(board, 2), "leaderboard/liststripe2.png[3.][12][][ / ]");
    EXPECT_TRUE(showsText("MY RANK: 4"));
    EXPECT_FALSE(showsText("Loading info..."));

    tapText("Today");
    EXPECT_EQ(board->numberOfCellsInTableView(board->listTable.get()), 3u);
    EXPECT_EQ(sentWith("topscores").size(), 3u);
}

TEST_F(Board, ListAnswersWithMissingPartsOrFailure) {
    std::string huge = R"({"status":"success","list":[{"name":"A"})";
    for (int i = 0; i < 150; ++i) huge += R"(,{"name":"B"})";
    huge += "]}";
    struct Case {
        const char* data;
        const char* rank;
        const char* message;
        size_t rows;
    };
    const Case cases[] = {
        {R"({"status":"success","rank":"12"})", "MY RANK: 12", "", 0},
        {R"({"status":"success","list":"not a list"})", "MY RANK: ", "", 0},
        {R"({"status":"Success","list":[{"name":"A"}]})", "MY RANK: ", "Error! while retrieving list", 0},
        {R"([1,2])", "MY RANK: ", "Error! while retrieving list", 0},
        {"", "MY RANK: ", "Error! unable to connect", 0},
        {huge.c_str(), "MY RANK: ", "", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        auto* board = openBoard(0);
        tapText("AllTime");
        answer("topscores", c.data);
        EXPECT_EQ(must(board->rankLabel).string(), c.rank);
        EXPECT_EQ(must(board->listMessageLabel).string(), c.message);
        EXPECT_EQ(board->numberOfCellsInTableView(board->listTable.get()), c.rows);
        m_scene->removeAllChildren();
        stepFrames(1);
    }
}

TEST_F(Board, BackgroundInstanceRegistersTheDeviceQuietly) {
    auto* record = gameData::getData();
    record->name = "Ann";
    record->xppoints = 250;
    auto* board = openBoard(3);
    board->getUniqueKey();
    ASSERT_EQ(sentWith("devkey").size(), 1u);
    EXPECT_EQ(sentWith("devkey")[0].body, R"({"game":"gridora"})");
    // Quiet: answers for the screen change nothing, and an empty one shows nothing.
    answer("topscores", R"({"status":"success","list":[{"name":"A"}]})");
    answer("restore", R"({"status":"success","backup":"e30="})");
    answer("devkey", "");
    EXPECT_DOUBLE_EQ(record->xppoints, 250);
    EXPECT_TRUE(director().notifications().isObserving(board, "httpresponse"));

    answer("devkey", R"({"status":"success","devid":"DEV-1"})");
    EXPECT_EQ(record->devid, "DEV-1");
    const auto first = sentWith("backup");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].body,
              R"({"game":"gridora","did":"DEV-1","name":"Ann","city":"","cont":"","data":"","scr":250.0})");
    EXPECT_FALSE(director().notifications().isObserving(board, "httpresponse"));
    board->getUniqueKey();
    EXPECT_EQ(sentWith("devkey").size(), 1u) << "a device with a key asks for none";

    record->devid.clear();
    board->getUniqueKey();
    answer("devkey", R"({"status":"error"})");
    EXPECT_FALSE(director().notifications().isObserving(board, "httpresponse"));
    EXPECT_EQ(sentWith("backup").size(), 1u);
}

TEST_F(Board, SubmitTabWaitsForTheDeviceKey) {
    auto* board = openBoard(0);
    EXPECT_FALSE(must(board->postButton).isEnabled());
    EXPECT_FALSE(must(board->backupButton).isEnabled());
    ASSERT_EQ(sentWith("devkey").size(), 1u);
    answer("devkey", R"({"status":"error"})");
    EXPECT_EQ(board->statusLabel->string(), "Error in registering app");
    answer("devkey", R"({"status":"success","devid":"K"})");
    EXPECT_TRUE(must(board->postButton).isEnabled());
    EXPECT_EQ(gameData::getData()->devid, "K");
}

TEST_F(Board, PostScoreSendsTheBoxesAndTheOpeningScore) {
    auto* record = gameData::getData();
    record->devid = "D";
    record->xppoints = 1520;
    auto* board = openBoard(0);
    record->xppoints = 9999;  // the post sends the score the screen opened with
    must(board->nameEdit).setText("");
    typeInto(board->nameEdit.get(), "josé da silva");
    typeInto(board->cityEdit.get(), "São Paulo");
    tapText("Post Score");
    EXPECT_EQ(record->name, "José da silva");
    EXPECT_EQ(record->city, "São Paulo");
    const auto posts = sentWith("backup");
    ASSERT_EQ(posts.size(), 1u);
    const std::string backupText = base64::base64_encode(R"({"score":9999.0,"gamecount":0.0,"sound":"1"})");
    EXPECT_EQ(posts[0].body, R"({"game":"gridora","did":"D","name":"José da silva","city":"São Paulo","cont":"",)"
                             R"("data":")" + backupText + R"(","scr":1520.0})");

    answer("backup", R"({"status":"success"})");
    EXPECT_EQ(board->statusLabel->string(), "Score updated Successfully!");
    ASSERT_EQ(sentWith("activate").size(), 1u);
    EXPECT_EQ(sentWith("activate")[0].body, R"({"game":"gridora","did":"D","pid":""})");
    answer("activate", R"({"status":"error"})");
    EXPECT_EQ(board->statusLabel->string(), "Error!");
    EXPECT_EQ(board->statusLabel->textColor().r, LeaderboardScene::kRed.r);
}

TEST_F(Board, LoggedInFlowsSendAtOnce) {
    auto* record = gameData::getData();
    record->devid = "D";
    record->pid = "P";
    record->name = "Stored";
    record->xppoints = 42;
    auto* board = openBoard(0);
    typeInto(board->nameEdit.get(), "typed");
    tapText("Backup Score");
    ASSERT_EQ(sentWith("backup").size(), 1u);
    EXPECT_NE(sentWith("backup")[0].body.find(R"("name":"Stored")"), std::string::npos)
        << "backup sends the record, not the boxes";
    tapText("Restore Score");
    ASSERT_EQ(sentWith("restore").size(), 1u);
    tapText("Sync Profile");
    ASSERT_EQ(sentWith("profile").size(), 1u);
    answer("profile", R"({"status":"success","name":"Ann","city":"Oslo","cont":"NO"})");
    EXPECT_EQ(record->city, "Oslo");
    EXPECT_EQ(must(board->countryEdit).text(), "NO");
    EXPECT_EQ(board->statusLabel->string(), "Successfully fetched profile data!");
    tapText("Logout");
    EXPECT_TRUE(record->pid.empty());
    EXPECT_TRUE(showsText("Login"));
}

TEST_F(Board, DialogHidesTheSubmitTabUnlessQuiet) {
    gameData::getData()->devid = "D";
    auto* board = openBoard(0);
    EXPECT_EQ(visibleBoxes().size(), 3u);
    tapText("Backup Score");  // no account: the login dialog opens for the backup
    ASSERT_NE(board->accountDialog.get(), nullptr);
    EXPECT_EQ(board->nPendingAction, 3);
    EXPECT_EQ(visibleBoxes().size(), 2u) << "only the dialog's two boxes";
    EXPECT_FALSE(must(board->nameEdit).isVisible());
    board->bQuiet = true;
    director().notifications().post("enabledisbalelead", "1");
    EXPECT_FALSE(must(board->nameEdit).isVisible());
    board->bQuiet = false;
    director().notifications().post("enabledisbalelead", "1");
    EXPECT_TRUE(must(board->nameEdit).isVisible());
}

TEST_F(Board, LoginReportRunsThePendingActionEachTime) {
    auto* record = gameData::getData();
    record->devid = "D";
    auto* board = openBoard(0);
    board->nPendingAction = 2;
    record->pid = "P";
    director().notifications().post("userloggedin", "0");
    EXPECT_EQ(sentWith("restore").size(), 1u) << "whatever the payload";
    EXPECT_TRUE(showsText("Login"));
    director().notifications().post("userloggedin", "1");
    EXPECT_EQ(sentWith("restore").size(), 2u);
    EXPECT_TRUE(showsText("Logout"));
    board->bQuiet = true;
    director().notifications().post("userloggedin", "1");
    EXPECT_EQ(sentWith("restore").size(), 2u);
}

TEST_F(Board, BackupTextBothWays) {
    auto* record = gameData::getData();
    record->xppoints = 1234.5;
    record->gamecount = 3;
    record->sound = false;
    auto* board = openBoard(0);
    EXPECT_EQ(board->getBackupData(), R"({"score":1234.5,"gamecount":3.0,"sound":"1"})");

    struct Case {
        const char* text;
        double xp;
        float games;
        bool sound;
    };
    for (const Case c : {Case{"", 0, 0, true}, Case{R"({"score":77,"gamecount":2,"sound":"0"})", 77, 2, false},
                         Case{R"({"score":"77","sound":"no"})", 0, 0, true}, Case{"[garbage", 0, 0, true}}) {
        SCOPED_TRACE(c.text);
        record->sound = !c.sound;
        ASSERT_TRUE(board->restoreData(c.text));
        EXPECT_DOUBLE_EQ(record->xppoints, c.xp);
        EXPECT_FLOAT_EQ(record->gamecount, c.games);
        EXPECT_EQ(record->sound, c.sound);
    }
    answer("restore", R"({"status":"success","backup":")" +
                          base64::base64_encode(R"({"score":321,"gamecount":1,"sound":"1"})") + "\"}");
    EXPECT_DOUBLE_EQ(record->xppoints, 321);
    EXPECT_EQ(must(board->myScoreLabel).string(), "My Score:     321");
    EXPECT_EQ(board->statusLabel->string(), "Score restored Successfully!");
    director().notifications().post("updatescore", "55");
    EXPECT_EQ(must(board->myScoreLabel).string(), "My Score:   55");
}

TEST_F(Board, AnswersForOtherTagsChangeNothing) {
    auto* board = openBoard(0);
    board->statusLabel->setString("before");
    for (const char* tag : {"login", "myrank", "postscore", "", "BACKUP"})
        answer(tag, R"({"status":"success","devid":"X","backup":"e30="})");
    EXPECT_EQ(board->statusLabel->string(), "before");
    EXPECT_TRUE(gameData::getData()->devid.empty());
}

}  // namespace
