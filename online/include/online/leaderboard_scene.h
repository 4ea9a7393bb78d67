// LeaderboardScene: the one screen behind every online feature but the
// account dialogs. Its mode is chosen by UIType before creation:
//   0 the leaderboard (Submit tab and the score lists),
//   1 the coin store, 2 the challenge board,
//   3 (any other) nothing visible: the background instance that registers
//     the device key on a first start.
// Every service answer arrives through requestResponse and is routed by its
// command; while bQuiet is set answers that would touch the screen change
// nothing.
//
// The implementation is split by concern: leaderboard_scene.cpp (creation,
// widget builders, frame and tabs), leaderboard_lists.cpp, leaderboard_submit.cpp,
// leaderboard_coinstore.cpp, leaderboard_challenges.cpp, leaderboard_answers.cpp.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/edit_box.h"
#include "engine/label.h"
#include "engine/menu.h"
#include "engine/table_view.h"
#include "online/login_dialog.h"
#include "ui/graphics_base.h"

// One row of a leaderboard list.
namespace online {
struct PendingExchange;
}

class score : public engine::Ref {
public:
    static engine::RefPtr<score> create() { return engine::makeRef<score>(); }
    std::string name, city, country, pid;
    float fScore = 0.f;
};

class LeaderboardScene : public GraphicsBase,
                         public engine::EditBoxDelegate,
                         public engine::TableViewDataSource,
                         public engine::TableViewDelegate {
public:
    using NodeList = std::vector<engine::WeakRef<engine::Node>>;
    using Rows = std::vector<engine::RefPtr<score>>;

    static engine::RefPtr<engine::Scene> scene();
    LeaderboardScene();
    ~LeaderboardScene() override;
    bool init() override;

    // Backup hooks.
    std::string getBackupData() override;
    bool restoreData(std::string text) override;

    // Edit boxes: only a change of text does anything.
    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;

    // The table's data source.
    size_t numberOfCellsInTableView(engine::TableView* table) override;
    engine::Size tableCellSizeForIndex(engine::TableView* table, size_t index) override;
    engine::RefPtr<engine::TableViewCell> tableCellAtIndex(engine::TableView* table, size_t index) override;

    // Widget builders (design units from the top-left unless noted).
    engine::Label* addLabel1(float x, float y, const std::string& text, const std::string& font, int size,
                             engine::Node* layer = nullptr);
    engine::NineSlice* addScaleGraphics(float x, float y, float width, float height, const std::string& file,
                                        engine::Node* layer = nullptr);
    // Centred at engine position (x, y).
    engine::EditBox* addEditControl(float x, float y, const std::string& placeholder, float size, int maxLength);
    engine::MenuItemImage* addLabelButton(float x, float y, ButtonCallback action, const std::string& text,
                                          NodeList* nodes = nullptr);
    engine::MenuItemImage* addLabelButton2(float x, float y, ButtonCallback action, const std::string& text,
                                           NodeList* nodes = nullptr);
    engine::MenuItemImage* addLabelButton1(float x, float y, float width, float height, ButtonCallback action,
                                           const std::string& text, NodeList* nodes = nullptr);

    // Leaderboard frame and tabs.
    void getBackGroundLayer(bool flag, const std::string& text);
    void showScreen(int n);
    NodeList getListLayer(int n);
    void submitScoreCallback(engine::Node*) { tabAction(0); }
    void todayCallback(engine::Node*) { tabAction(1); }
    void weekCallback(engine::Node*) { tabAction(2); }
    void aheadPlayersCallback(engine::Node*) { tabAction(3); }
    void allCallback(engine::Node*) { tabAction(4); }
    void richestCallback(engine::Node*) { tabAction(5); }
    void closeCallback(engine::Node* sender = nullptr);

    // Requests of the lists and the device key.
    static void getDevKey(const std::string& game);
    static void getTopScorer(const std::string& game, int count, int asc, const std::string& report,
                             const std::string& did, int cat);
    static void getRichestList(const std::string& pid);
    void getUniqueKey();
    // Lets the next instance ask for a device key: `asker` is gone without
    // its answer (null: whoever asked; tests).
    static void forgetDevKeyRequest(const LeaderboardScene* asker);

    // Submit tab, backup and restore.
    NodeList getSubmitLayer();
    void loginCallback(engine::Node* sender);
    void syncCallback(engine::Node* sender);
    void submitCallback(engine::Node* sender);
    void backupCallback(engine::Node* sender);
    void restoreCallback(engine::Node* sender);
    static void backupdata(const std::string& game, const std::string& did, const std::string& name,
                           const std::string& city, const std::string& cont, float score, const std::string& text);
    static void activateBackup(const std::string& game, const std::string& did, const std::string& pid);
    static void restoreScore(const std::string& game, const std::string& pid);
    void enabledisbalelead(const std::string& payload);
    void userloggedin(const std::string& payload);
    void scoreUpdateNotification(const std::string& payload);

    // Coin store.
    void getCoinStoreLayer(const std::string& text);
    void coinStoreCallback(engine::Node* sender);
    static void getCoins(const std::string& pid);
    // `xid` names the exchange so that the service applies a resend once.
    static void updateCredits(const std::string& pid, const std::string& crd, int op, const std::string& xid = {});
    // Sends the journalled exchange again when one waits and the player is
    // logged in (the store opening, the start of the program).
    void resendPendingExchange();

    // Challenges.
    void getChallengeLayer(const std::string& text);
    void showScreen1(int n);
    NodeList getGlobalLayer();
    void globalCallback(engine::Node*) { tabAction1(0); }
    void oneOnoneCallback(engine::Node*) { tabAction1(1); }
    void MyChallengeCallback(engine::Node*) { tabAction1(2); }
    void IChallengedCallback(engine::Node*) { tabAction1(3); }

    // Every service answer.
    void requestResponse(const std::string& envelope);

    static int UIType;
    static bool bRichest;
    static int conversionRate;
    static const char* const pref;      // "leaderboard/"
    static const char* const fontName;  // "Arial Bold"

    std::string scoreText;
    float fFontSize = 0.f;
    std::map<std::string, NodeList> tabLayers;
    int nCurrentTab = -1;
    engine::WeakRef<engine::MenuItemImage> tabButtons[6];
    engine::WeakRef<engine::MenuItemImage> selectedTabButton;
    bool bQuiet = false;
    int nPendingAction = -1;
    engine::WeakRef<LoginDialog> accountDialog;
    engine::RefPtr<engine::Label> statusLabel;  // retained: it outlives a hidden tab's removal
    engine::WeakRef<engine::Label> listMessageLabel, rankLabel;
    engine::WeakRef<engine::TableView> listTable;
    Rows rows;  // the rows of the list tab built last

    // Submit tab.
    engine::WeakRef<engine::Label> myScoreLabel;
    engine::WeakRef<engine::EditBox> nameEdit, cityEdit, countryEdit;
    engine::WeakRef<engine::MenuItemImage> postButton, backupButton, loginButton;
    engine::WeakRef<engine::Label> loginButtonLabel, lastButtonLabel;

    // Coin store.
    engine::WeakRef<engine::EditBox> amountEdit;
    engine::WeakRef<engine::Label> totalCoinsLabel, creditsLabel;
    int nStoreCoins = 0;
    bool bExchangeAwaited = false;  // the background instance listens for an exchange's answer

    // Challenges: score and rank cells of the 50-, 100- and 200-game rows.
    engine::WeakRef<engine::Label> challengeCells[6];

    // The game's night palette: light ink on the dark panels, a warm red
    // and a mint green that read on them (contrast above 4.5 : 1).
    static constexpr engine::Color4 kRed{255, 122, 134, 255};
    static constexpr engine::Color4 kGreen{112, 232, 156, 255};
    static constexpr engine::Color4 kBlack{0, 0, 0, 255};
    static constexpr engine::Color4 kWhite{255, 255, 255, 255};
    static constexpr engine::Color4 kInk{244, 244, 255, 255};       // text on panels and buttons
    static constexpr engine::Color4 kSoftInk{182, 188, 238, 255};   // placeholders, headings
    static constexpr engine::Color4 kAccent{255, 204, 92, 255};     // titles, the gold of the game
    // A row's place: "city / country", either alone, or nothing.
    static std::string placeText(const std::string& city, const std::string& country);

private:
    void startMode(const std::string& text);
    void addBackdrop();
    engine::Label* addStatusLine();
    engine::Label* addCaption(float x, float y, engine::Size box, const std::string& text, NodeList* nodes);
    void tabAction(int n);
    void tabAction1(int n);
    // The shared part of showScreen and showScreen1: hide, show or build.
    void switchTab(int n, int buttonCount, const std::function<NodeList(int)>& build);
    void subscribe(const char* name, void (LeaderboardScene::*handler)(const std::string&));
    void unsubscribe(const char* name);
    void openAccountDialog(int pendingAction, bool handlesReplies, bool hideSubmitTab);
    void showStatus(const std::string& text, engine::Color4 color);
    void clearStatus() {
        if (statusLabel) statusLabel->setString("");
    }
    void showListMessage(const std::string& text, engine::Color4 color);
    void setLoginCaption(const std::string& caption);
    void backupRecord(float score);
    float scoreValue() const;

    // Answer branches (leaderboard_answers.cpp).
    void onDevKey(const rapidjson::Value& answer, bool success);
    struct ListTab {
        engine::WeakRef<engine::TableView> table;
        engine::WeakRef<engine::Label> rank, message;
    };
    void onList(const rapidjson::Value& answer, bool success);
    void fillList(const ListTab& target, const rapidjson::Value& answer, bool success);
    void sendNextList();
    ListTab takeListTarget();
    void onSubmitAnswer(const std::string& command, const rapidjson::Value& answer, bool success);
    void onCoins(const std::string& command, const rapidjson::Value& answer, bool success);
    void onExchangeAnswer(const rapidjson::Value& answer, bool success);
    void showBalanceOf(const online::PendingExchange& exchange, int balance);
    void refreshCoinLines();
    void stopListeningWhenIdle();
    void startExchange(int op, int coins);
    void askCoins();
    void requestDevKey();
    static void devKeyAnswered();
    void expectAnswer(const std::string& command);
    bool takeAnswer(const std::string& command);
    void cashOut(double credits);
    void cashIn(double credits);

    // Each list tab keeps its own rows; `rows` names those of the tab built last.
    std::map<const engine::TableView*, Rows> m_tableRows;
    bool m_devKeyAwaited = false;
    std::map<int, ListTab> m_listTabs;  // each list tab's own widgets, by tab number
    std::deque<int> m_listQueue;        // list tabs waiting to send their request
    int m_listInFlight = -1;            // the tab whose list request is out
    // Requests this screen sent and has not heard the answer of, by command.
    std::map<std::string, int> m_awaiting;
    // An exchange's answer carries a balance at least as new as that of a
    // "coins" request sent before it: the older one is not shown over it.
    bool m_exchangeSeenSinceCoinsAsked = false;  // the background instance asked for a device key
};
