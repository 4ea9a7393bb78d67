// The leaderboard screen: tabs built once, list answers into rows, the quiet
// background instance, answer routing, the Submit tab's flows and the backup
// text.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "common/base64.h"
#include "data/game_data.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/notification_center.h"
#include "engine/user_default.h"
#include "online/leaderboard_scene.h"
#include "online_fixture.h"

namespace {

using Board = OnlineFixture;

// Writes the row a table would show as one string: each label as its text in brackets, each sprite
// as its texture's file name, in child order. It asks the board for the cell directly, so a table
// of a tab that is not showing can be read too.
std::string rowText(LeaderboardScene* board, engine::TableView* table, size_t i) {
    auto cell = board->tableCellAtIndex(table, i);
    std::string out;
    for (const auto& child : cell->children()) {
        if (auto* l = dynamic_cast<engine::Label*>(child.get())) out += "[" + l->string() + "]";
        if (auto* s = dynamic_cast<engine::Sprite*>(child.get())) out += s->texture()->file();
    }
    return out;
}

// bRichest is set before the board opens, since the tab bar is laid out as the board is built.
TEST_F(Board, TabBarLayoutFollowsRichest) {
    struct Case {
        bool richest;
        int tabs;
        float firstX, width;
    };
    // Without the richest tab, five tabs start at -10 and stand 160 apart: -10, 150, 310, 470,
    // 630. With it, six start at 0 and stand 130 apart, the last at 650.
    for (const Case c : {Case{false, 5, -10, 160}, Case{true, 6, 0, 130}}) {
        LeaderboardScene::bRichest = c.richest;
        auto* board = openBoard(0);
        for (int i = 0; i < 6; ++i) {
            auto* tab = board->tabButtons[i].get();
            // Checks both ways: slots below the tab count must be filled and the rest must stay
            // null, such as slot 5 when there are five tabs.
            ASSERT_EQ(tab != nullptr, i < c.tabs);
            if (!tab) continue;
            const auto box = tab->boundingBox();
            EXPECT_FLOAT_EQ(box.origin.x, c.firstX + c.width * float(i));
        }
        // The board leaves the scene at the end of each pass, so the next pass looks at its own
        // tabs only.
        m_scene->removeAllChildren();
        stepFrames(1);
    }
}

// Each list tab sends its request once, one at a time, and its answer fills
// that tab: Today then Week tapped quickly do not swap their rows.
TEST_F(Board, EachListTabIsBuiltOnceAndKeepsItsRows) {
    // The key goes out as "did" in each list request below.
    gameData::getData()->devid = "D1";
    auto* board = openBoard(0);
    tapText("Today");
    // listTable is the table of the tab now showing, so each pointer is taken right after its tap
    // and kept to read that tab's rows later.
    auto* today = board->listTable.get();
    tapText("Week");
    auto* week = board->listTable.get();
    tapText("Today");
    ASSERT_EQ(sentWith("topscores").size(), 1u) << "the weekly list waits for the daily answer";
    EXPECT_EQ(sentWith("topscores")[0].body,
              R"({"game":"gridora","report":"daily","did":"D1","count":10,"asc":0,"cat":1})");

    // The answer does not say which list it holds; it belongs to the one request that is out, the
    // daily one. The second entry has a score that is no number and lacks its places, the third a
    // name of the wrong type.
    answer("topscores", R"({"status":"success","rank":"4","list":[
        {"name":"Zoë","city":"Köln","cont":"DE","scr":"1234","pid":"x"},
        {"name":"Bo","scr":"nan"},
        {"name":7,"city":"","cont":"","scr":"12.5"}]})");
    ASSERT_EQ(board->numberOfCellsInTableView(today), 3u);
    EXPECT_EQ(board->numberOfCellsInTableView(week), 0u);
    const auto lists = sentWith("topscores");
    // The daily answer lets the waiting weekly request go, without another tap. The count covers
    // the whole test, as m_sent is not cleared here.
    ASSERT_EQ(lists.size(), 2u) << "showing a built tab again sends nothing";
    EXPECT_EQ(lists[1].body, R"({"game":"gridora","report":"weekly","did":"D1","count":10,"asc":0,"cat":1})");
    // Index 0 is shown as rank "1." on stripe 2, index 1 as "2." on stripe 1, and so on in turn.
    // The labels come in the order rank, score, name, place.
    EXPECT_EQ(rowText(board, today, 0), "leaderboard/liststripe2.png[1.][1234][Zoë][Köln / DE]");
    // No city and no country: no lone separator.
    EXPECT_EQ(rowText(board, today, 1), "leaderboard/liststripe1.png[2.][0][Bo][]");
    // A score of "12.5" is shown as 12, and the number given as a name leaves an empty label
    // instead of "7".
    EXPECT_EQ(rowText(board, today, 2), "leaderboard/liststripe2.png[3.][12][][]");
    EXPECT_TRUE(showsText("MY RANK: 4"));
    EXPECT_FALSE(showsText("Loading info..."));

    // The weekly request is out but not answered, so its tab still shows the loading text while
    // Today has its rows.
    tapText("Week");
    EXPECT_TRUE(showsText("Loading info..."));
    answer("topscores", R"({"status":"success","rank":"9","list":[{"name":"Wk","scr":"5"}]})");
    EXPECT_EQ(board->numberOfCellsInTableView(week), 1u);
    // The weekly answer must not touch the daily table: three rows there, one here, and the rank
    // label follows the tab that is showing.
    EXPECT_EQ(board->numberOfCellsInTableView(today), 3u);
    EXPECT_TRUE(showsText("MY RANK: 9"));
    // Ahead Players asks for the "all" report with "cat" 2, where Today and Week send 1.
    tapText("Ahead Players");
    ASSERT_EQ(sentWith("topscores").size(), 3u);
    EXPECT_NE(sentWith("topscores")[2].body.find(R"("report":"all","did":"D1","count":10,"asc":0,"cat":2)"),
              std::string::npos);
}

// A 20-character name and long places stay on one line inside their column,
// whole in the label's string, cut with an ellipsis where they must be.
TEST_F(Board, LongTextsInARowStayOnOneLineInTheirColumns) {
    // The game's font, as the application registers it, so the texts have a width.
    const std::string bold = director().files().fullPathFor("fonts/LiberationSans-Bold.ttf");
    // An empty path means the font was not found. The widths measured below would then prove
    // nothing, so the test stops here.
    ASSERT_FALSE(bold.empty());
    engine::registerFontName(GraphicsBase::fontName, bold);
    gameData::getData()->devid = "D1";
    auto* board = openBoard(0);
    tapText("AllTime");
    answer("topscores", R"({"status":"success","rank":"1","list":[
        {"name":"WWWWWWWWWWWWWWWWWWWW","city":"Llanfairpwllgwyngyllgogerychwyrndrobwll","cont":"United Kingdom of Great Britain","scr":"123456789012"}]})");
    auto* cell = board->listTable->cellAtIndex(0);
    ASSERT_NE(cell, nullptr);
    std::vector<engine::Label*> labels;
    for (const auto& child : cell->children())
        if (auto* l = dynamic_cast<engine::Label*>(child.get())) labels.push_back(l);
    // The checks below go by position, so a row with another number of labels has to stop the test
    // before labels[3] is read.
    ASSERT_EQ(labels.size(), 4u);
    // Columns from the left: rank, score (240 wide), name (200), place (300).
    const float widths[] = {0, 240, 200, 300};
    const float rowHeight = 65;
    // Starts at 1 because the rank label has no width of its own to check; its entry in widths is
    // only a filler that keeps the indexes equal.
    for (size_t k = 1; k < 4; ++k) {
        SCOPED_TRACE(labels[k]->string());
        EXPECT_LT(labels[k]->contentSize().width, widths[k]);
        EXPECT_LE(labels[k]->contentSize().height, rowHeight) << "one line";
    }
    EXPECT_EQ(labels[2]->string(), "WWWWWWWWWWWWWWWWWWWW");
    // string() keeps the full name while shownString() is the text drawn, so the two differ only
    // once the label had to cut it.
    EXPECT_NE(labels[2]->shownString(), labels[2]->string()) << "too wide even at the floor: cut";
    // Each column ends before the next begins.
    for (size_t k = 1; k + 1 < 4; ++k)
        EXPECT_LE(labels[k]->boundingBox().origin.x + labels[k]->contentSize().width,
                  labels[k + 1]->boundingBox().origin.x);
}

// placeText is called on the class, without a board, so this test needs no fixture.
TEST(RowPlace, TheSeparatorOnlyBetweenTwoParts) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Oslo", "Norway", "Oslo / Norway"}, {"Oslo", "", "Oslo"}, {"", "Norway", "Norway"}, {"", "", ""}};
    for (const auto& [city, country, shown] : cases)
        EXPECT_EQ(LeaderboardScene::placeText(city, country), shown) << city << "|" << country;
}

// A success with parts missing still counts as a list: no message and no rows. An empty body is
// reported as a failed connection, and a body of another form as a failed list.
TEST_F(Board, ListAnswersWithMissingPartsOrFailure) {
    // Builds 151 entries, of which the table may show 100. The cases below keep a pointer into
    // this string, so it has to be complete before they are made and stay unchanged while they
    // run.
    std::string huge = R"({"status":"success","list":[{"name":"A"})";
    for (int i = 0; i < 150; ++i) huge += R"(,{"name":"B"})";
    huge += "]}";
    struct Case {
        const char* data;
        const char* rank;
        const char* message;
        size_t rows;
    };
    // The status is compared with its case: "Success" is an error, and its one entry is not shown.
    // Without a "rank" the label keeps only its prefix, and a "list" that is a text is taken as no
    // list.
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

// The quiet instance listens for answers only until its registration is decided. An empty answer
// decides nothing, while a key or a refusal ends the listening.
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
    // Were this restore taken, it could change the record, which is why the score of 250 is
    // checked after it.
    answer("restore", R"({"status":"success","backup":"e30="})");
    answer("devkey", "");
    EXPECT_DOUBLE_EQ(record->xppoints, 250);
    // The empty answer leaves the instance observing, so the key that comes next still reaches it.
    EXPECT_TRUE(director().notifications().isObserving(board, "httpresponse"));

    // A key is stored first and then used at once: the first entry goes out under DEV-1 with the
    // record's name and score. Its "data" is empty, unlike the entry of Post Score.
    answer("devkey", R"({"status":"success","devid":"DEV-1"})");
    EXPECT_EQ(record->devid, "DEV-1");
    const auto first = sentWith("backup");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].body,
              R"({"game":"gridora","did":"DEV-1","name":"Ann","city":"","cont":"","data":"","scr":250.0})");
    EXPECT_FALSE(director().notifications().isObserving(board, "httpresponse"));
    board->getUniqueKey();
    EXPECT_EQ(sentWith("devkey").size(), 1u) << "a device with a key asks for none";

    // With the key cleared the instance asks again. A refusal stores nothing and sends no entry,
    // so the backup count stays at the one sent before.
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
    // Opening the tab without a key asks for one by itself; no tap is needed.
    ASSERT_EQ(sentWith("devkey").size(), 1u);
    // A refusal is shown but is not final: the same board still takes a later answer with a key
    // and enables its buttons.
    answer("devkey", R"({"status":"error"})");
    EXPECT_EQ(board->statusLabel->string(), "Error in registering app");
    answer("devkey", R"({"status":"success","devid":"K"})");
    EXPECT_TRUE(must(board->postButton).isEnabled());
    EXPECT_EQ(gameData::getData()->devid, "K");
}

// Values from answers are checked before they are stored: a device key of
// another shape is a failed registration, a key the record holds is kept, and
// profile texts are cleaned and cut to the boxes (a wrong type keeps the old).
TEST_F(Board, AnswerValuesAreCheckedBeforeTheyAreStored) {
    // The keys are, in turn, 1048576 characters long, with a space, with a raw control byte (which
    // JSON does not allow in a string), empty, and with letters outside ASCII.
    for (const std::string& devid : {std::string(1 << 20, 'k'), std::string("a b"), std::string("k\x01"),
                                     std::string(""), std::string("\xC3\xA9t\xC3\xA9")}) {
        // Only the first ten bytes go into the trace, or a failure would print the whole first
        // key.
        SCOPED_TRACE(devid.substr(0, 10));
        gameData::getData()->devid.clear();
        auto* board = openBoard(0);
        answer("devkey", R"({"status":"success","devid":")" + devid + "\"}");
        EXPECT_EQ(gameData::getData()->devid, "");
        EXPECT_EQ(board->statusLabel->string(), "Error in registering app");
        EXPECT_FALSE(must(board->postButton).isEnabled());
        m_scene->removeAllChildren();
        stepFrames(1);
    }
    // The board opens with a key already held, and an answer with another key must not replace it.
    auto* record = gameData::getData();
    record->devid = "FIRST";
    auto* board = openBoard(0);
    answer("devkey", R"({"status":"success","devid":"SECOND"})");
    EXPECT_EQ(record->devid, "FIRST") << "the key the first scores went out under";

    // The old values tell a kept field from an emptied one: the name answered as a number stays
    // "Old name", while the city is replaced.
    record->pid = "P";
    record->name = "Old name";
    record->city = "Old city";
    tapText("Sync Profile");
    answer("profile", R"({"status":"success","name":7,"city":")" + std::string(5000, 'c') +
                          R"(","cont":"No\u0007r\u202Eway\u2066"})");
    EXPECT_EQ(record->name, "Old name");
    // Of 5000 characters 16 are kept, and the box below shows the same cut text as the record.
    EXPECT_EQ(record->city, std::string(16, 'c'));
    // The control character and the two text direction marks are taken out, which leaves the plain
    // letters of "Norway".
    EXPECT_EQ(record->country, "Norway");
    EXPECT_EQ(must(board->cityEdit).text(), std::string(16, 'c'));
    tapText("Sync Profile");
    answer("profile", R"({"status":"success","name":"\u00c9l\u00e9onore de la Fontaine-Dubois","city":"","cont":""})");
    // The kept text is 20 characters but 22 bytes, since each accented letter takes two. A cut at
    // 20 bytes would lose the last two letters.
    EXPECT_EQ(record->name, "\xC3\x89l\xC3\xA9onore de la Fonta") << "20 characters, not bytes";
}

// On a first start the background instance and the Submit tab both want a
// device key: one request goes, and the background's first entry is not
// reported on a tab where the player did nothing.
TEST_F(Board, OneDeviceKeyRequestAndOnlyOwnAnswersShown) {
    // The background instance asks first, so the Submit tab opened after it finds a request
    // already out and sends none. Both then take the one answer.
    auto* background = openBoard(3);
    background->getUniqueKey();
    auto* board = openBoard(0);
    ASSERT_EQ(sentWith("devkey").size(), 1u);
    answer("devkey", R"({"status":"success","devid":"DEV-1"})");
    EXPECT_EQ(gameData::getData()->devid, "DEV-1");
    EXPECT_TRUE(must(board->postButton).isEnabled());
    ASSERT_EQ(sentWith("backup").size(), 1u) << "the background's first entry";
    answer("backup", R"({"status":"success"})");
    EXPECT_EQ(board->statusLabel->string(), "");
    // On the tab's own post a success is followed by an "activate" request. None may go here, as
    // the entry was not the tab's.
    EXPECT_TRUE(sentWith("activate").empty());

    // An instance that asked and went without its answer lets the next one ask.
    gameData::getData()->devid.clear();
    m_scene->removeAllChildren();
    stepFrames(1);
    openBoard(0);
    // The first request of the test is still counted, so two means that exactly one new one was
    // sent.
    EXPECT_EQ(sentWith("devkey").size(), 2u);
}

// The challenge board's Backup and Restore resume after a login.
TEST_F(Board, ChallengeBoardResumesAfterALogin) {
    // A device key but no account: the tap opens the login instead of sending the request.
    gameData::getData()->devid = "D";
    auto* board = openBoard(2);
    tapText("200 Games");
    ASSERT_NE(board->accountDialog.get(), nullptr);
    // The pending action is kept as a number, and 2 is the restore that the login report below
    // sends.
    EXPECT_EQ(board->nPendingAction, 2);
    gameData::getData()->pid = "P";
    director().notifications().post("userloggedin", "1");
    EXPECT_EQ(sentWith("restore").size(), 1u);
}

// Two scores leave in one request: "scr" is the 1520 the screen opened with, while the backup text
// in "data" is made at the tap and holds the record's current 9999.
TEST_F(Board, PostScoreSendsTheBoxesAndTheOpeningScore) {
    auto* record = gameData::getData();
    record->devid = "D";
    record->xppoints = 1520;
    auto* board = openBoard(0);
    record->xppoints = 9999;  // the post sends the score the screen opened with
    must(board->nameEdit).setText("");
    typeInto(board->nameEdit.get(), "José da silva");
    typeInto(board->cityEdit.get(), "São Paulo");
    tapText("Post Score");
    // The post writes the boxes into the record as well as into the request.
    EXPECT_EQ(record->name, "José da silva");
    EXPECT_EQ(record->city, "São Paulo");
    const auto posts = sentWith("backup");
    ASSERT_EQ(posts.size(), 1u);
    // The backup text is JSON inside Base64, so it can stand in the outer JSON without escapes.
    // Whole numbers are written with ".0".
    const std::string backupText = base64::base64_encode(R"({"score":9999.0,"gamecount":0.0,"sound":"1"})");
    EXPECT_EQ(posts[0].body, R"({"game":"gridora","did":"D","name":"José da silva","city":"São Paulo","cont":"",)"
                             R"("data":")" + backupText + R"(","scr":1520.0})");

    answer("backup", R"({"status":"success"})");
    EXPECT_EQ(board->statusLabel->string(), "Score updated Successfully!");
    // The success of the post sets off a second request by itself. It names the device and the
    // account, which is empty here as no one is logged in.
    ASSERT_EQ(sentWith("activate").size(), 1u);
    EXPECT_EQ(sentWith("activate")[0].body, R"({"game":"gridora","did":"D","pid":""})");
    // The answer to the follow-up replaces the success text of the post, so the player is left
    // with the error in red.
    answer("activate", R"({"status":"error"})");
    EXPECT_EQ(board->statusLabel->string(), "Error!");
    EXPECT_EQ(board->statusLabel->textColor().r, LeaderboardScene::kRed.r);
}

TEST_F(Board, LoggedInFlowsSendAtOnce) {
    auto* record = gameData::getData();
    record->devid = "D";
    // With an account set before the board opens, each tap sends its request without the login
    // dialog.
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
    // The profile goes to the record and to the boxes, replacing what was typed or stored.
    answer("profile", R"({"status":"success","name":"Ann","city":"Oslo","cont":"NO"})");
    EXPECT_EQ(record->city, "Oslo");
    EXPECT_EQ(must(board->countryEdit).text(), "NO");
    EXPECT_EQ(board->statusLabel->string(), "Successfully fetched profile data!");
    // Logging out clears the account in the record and turns the button back to Login.
    tapText("Logout");
    EXPECT_TRUE(record->pid.empty());
    EXPECT_TRUE(showsText("Login"));
}

TEST_F(Board, DialogHidesTheSubmitTabUnlessQuiet) {
    gameData::getData()->devid = "D";
    auto* board = openBoard(0);
    // The tab's three boxes are name, city and country. They have to be hidden under the dialog,
    // which brings two of its own.
    EXPECT_EQ(visibleBoxes().size(), 3u);
    tapText("Backup Score");  // no account: the login dialog opens for the backup
    ASSERT_NE(board->accountDialog.get(), nullptr);
    // Pending action 3 is the backup, to be run after the login.
    EXPECT_EQ(board->nPendingAction, 3);
    EXPECT_EQ(visibleBoxes().size(), 2u) << "only the dialog's two boxes";
    EXPECT_FALSE(must(board->nameEdit).isVisible());
    // The quiet flag is set by hand on an open board to show that such a board ignores the report.
    // The same report brings the boxes back once the flag is cleared.
    board->bQuiet = true;
    director().notifications().post("enabledisbalelead", "1");
    EXPECT_FALSE(must(board->nameEdit).isVisible());
    board->bQuiet = false;
    director().notifications().post("enabledisbalelead", "1");
    EXPECT_TRUE(must(board->nameEdit).isVisible());
}

// The pending action is not used up by a login report: two reports send two restores. Only the
// payload "1" turns the button to Logout, and a quiet board does nothing.
TEST_F(Board, LoginReportRunsThePendingActionEachTime) {
    auto* record = gameData::getData();
    record->devid = "D";
    auto* board = openBoard(0);
    board->nPendingAction = 2;
    // The account is set after the board opened, so its button still says Login until a report
    // changes it.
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
    // A missing "gamecount" is read as 0. The sound goes off only for "0": a missing value or
    // another text such as "no" leaves it on.
    for (const Case c : {Case{R"({"score":77,"gamecount":2,"sound":"0"})", 77, 2, false},
                         Case{R"({"score":77.5})", 77.5, 0, true},
                         Case{R"({"score":0,"sound":"no"})", 0, 0, true}}) {
        SCOPED_TRACE(c.text);
        // The record starts with the opposite setting, so the check below cannot pass on a value
        // left from before.
        record->sound = !c.sound;
        ASSERT_TRUE(board->restoreData(c.text));
        EXPECT_DOUBLE_EQ(record->xppoints, c.xp);
        EXPECT_FLOAT_EQ(record->gamecount, c.games);
        EXPECT_EQ(record->sound, c.sound);
    }
    // The same restore through the screen: the answer carries the text in Base64, and both the
    // record and the score label must follow.
    record->pid = "P";
    tapText("Restore Score");
    answer("restore", R"({"status":"success","backup":")" +
                          base64::base64_encode(R"({"score":321,"gamecount":1,"sound":"1"})") + "\"}");
    EXPECT_DOUBLE_EQ(record->xppoints, 321);
    EXPECT_EQ(must(board->myScoreLabel).string(), "My Score:     321");
    EXPECT_EQ(board->statusLabel->string(), "Score restored Successfully!");
    // The report's payload goes into the label as it is, with other spacing. The record is not
    // read for it and may still hold 321 while the label shows 55.
    director().notifications().post("updatescore", "55");
    EXPECT_EQ(must(board->myScoreLabel).string(), "My Score:   55");
}

// A record at the top of the range (a restore may set it) still posts and
// backs up a score the service takes, and its backup restores.
TEST_F(Board, TheLargestRecordStillPostsAndRestores) {
    auto* record = gameData::getData();
    record->devid = "D";
    record->pid = "P";
    // 2147483520 is 2^31 - 128, the largest float below 2^31. As floats, 2147483647 and the
    // halfway value 2147483584 would both round up to 2147483648, past the largest score, and 1e12
    // lies far above it. All three have to go out as 2147483520.0.
    for (const double xp : {2147483647.0, 2147483584.0, 1e12}) {
        SCOPED_TRACE(xp);
        record->xppoints = xp;
        // Requests of the last pass are dropped, so the count of one below belongs to this value.
        m_sent.clear();
        auto* board = openBoard(0);
        tapText("Backup Score");
        ASSERT_EQ(sentWith("backup").size(), 1u);
        const std::string body = sentWith("backup")[0].body;
        EXPECT_NE(body.find(R"("scr":2147483520.0)"), std::string::npos) << body;
        const std::string text = board->getBackupData();
        // The first 22 characters are the score with its comma; the rest of the text is not
        // compared.
        EXPECT_EQ(text.substr(0, 22), R"({"score":2147483520.0,)");
        // A restore refuses 2147483648, so an unlimited score would give the player a backup that
        // could not be read back.
        ASSERT_TRUE(board->restoreData(text));
        EXPECT_DOUBLE_EQ(record->xppoints, 2147483520.0);
        m_scene->removeAllChildren();
        stepFrames(1);
    }
}

// Only a record is restored: every other "backup" is a failed restore that
// leaves the record and the stored XP points as they were. The challenge
// board's "200 Games" (its Restore Score) takes the same answer.
TEST_F(Board, BadBackupsRestoreNothing) {
    const std::string b64 = "\"backup\":\"";
    // Wraps a text as a successful answer with valid Base64, so these cases fail on the decoded
    // text and not on the layers around it.
    auto enc = [&](const char* text) { return R"({"status":"success",)" + b64 + base64::base64_encode(text) + "\"}"; };
    // The first five fail before there is a text to parse, the other twelve on the text itself.
    // Some hold a good score of 77 beside one bad field, so a restore that stored fields as it
    // read them would be caught.
    const std::string cases[] = {
        R"({"status":"success"})",                              // missing
        R"({"status":"success","backup":""})",                 // empty
        R"({"status":"success","backup":7})",                  // not a text
        R"({"status":"success","backup":"not base64!"})",      // not Base64
        R"({"status":"success","backup":"e30"})",              // Base64 cut short
        enc("not json"),                                       // not JSON
        enc("[1,2]"),                                          // an array
        enc("{}"),                                             // no score
        enc(R"({"score":"77"})"),                              // score of the wrong type
        enc(R"({"score":77,"gamecount":"2"})"),                // gamecount of the wrong type
        enc(R"({"score":77,"sound":0})"),                      // sound of the wrong type
        enc(R"({"score":1e308})"),                             // out of range
        enc(R"({"score":-1})"),                                // negative
        enc(R"({"score":2147483648})"),                        // past the largest score
        enc(R"({"score":77,"gamecount":-3})"),                 // negative count
        enc(R"({"score":NaN})"),                               // not finite (and not JSON)
        enc("{\"score\":77,\"gamecount\":1e400}"),             // overflowing number
    };
    // Each answer is tried on the Submit tab and on the challenge board, which start the same
    // restore from buttons with different texts.
    for (int mode : {0, 2}) {
        for (const std::string& data : cases) {
            SCOPED_TRACE(std::to_string(mode) + " " + data);
            auto* record = gameData::getData();
            record->devid = "D";
            record->pid = "P";
            record->xppoints = 4321;
            // Saved so that the stored score is 4321 too; otherwise the check of the stored value
            // below would have nothing of this pass to compare with.
            record->save();
            auto* board = openBoard(mode);
            tapText(mode == 0 ? "Restore Score" : "200 Games");
            ASSERT_EQ(sentWith("restore").size(), 1u);
            // Cleared after the count, so that the next pass again expects exactly one restore
            // request.
            m_sent.clear();
            answer("restore", data);
            EXPECT_EQ(board->statusLabel->string(), "Error!");
            EXPECT_EQ(board->statusLabel->textColor().r, LeaderboardScene::kRed.r);
            EXPECT_DOUBLE_EQ(record->xppoints, 4321);
            EXPECT_DOUBLE_EQ(director().userDefault().getDouble("xppoints"), 4321);
            m_scene->removeAllChildren();
            stepFrames(1);
        }
    }
}

// Tags are matched whole and with their case, so "BACKUP" is not "backup" and an empty tag matches
// nothing.
TEST_F(Board, AnswersForOtherTagsChangeNothing) {
    auto* board = openBoard(0);
    // A text of the test's own, so that a message set by one of the answers would show as a
    // change.
    board->statusLabel->setString("before");
    // The answer is a success with a key, and the record has none, so an answer taken for a
    // registration would store "X".
    for (const char* tag : {"login", "myrank", "postscore", "", "BACKUP"})
        answer(tag, R"({"status":"success","devid":"X","backup":"e30="})");
    EXPECT_EQ(board->statusLabel->string(), "before");
    EXPECT_TRUE(gameData::getData()->devid.empty());
}

}  // namespace
