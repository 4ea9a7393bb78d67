// The challenge board: four tabs, a static Global board and three list tabs.
// The native side keeps no challenge data, so the score and rank cells show "-".
#include "data/game_data.h"
#include "online/leaderboard_scene.h"

using engine::Node;

void LeaderboardScene::getChallengeLayer(const std::string& text) {
    startMode(text);
    addBackdrop();

    struct Tab {
        const char* title;
        void (LeaderboardScene::*action)(Node*);
    };
    const Tab tabs[] = {{"Global", &LeaderboardScene::globalCallback},
                        {"1 To 1", &LeaderboardScene::oneOnoneCallback},
                        {"My Challenges", &LeaderboardScene::MyChallengeCallback},
                        {"I Challenged", &LeaderboardScene::IChallengedCallback}};
    // Four tabs of 180 make the 720: with nWidth 1080 they start at 180, 360, 540 and 720.
    int x = (nWidth - 720) / 2;
    for (int i = 0; i < 4; ++i) {
        // Copied because the lambda outlives the local tabs array; a reference into it would
        // dangle by the time of a tap.
        auto action = tabs[i].action;
        tabButtons[i] = addLabelButton1(float(x), 29, 180, 85, [this, action](Node* s) { (this->*action)(s); },
                                        tabs[i].title);
        x += 180;
    }
    nCurrentTab = -1;
    selectedTabButton = tabButtons[0];
    bQuiet = false;
    subscribe("httpresponse", &LeaderboardScene::requestResponse);
    subscribe("enabledisbalelead", &LeaderboardScene::enabledisbalelead);
    // Its Backup and Restore buttons may need a login first: they resume after it.
    subscribe("userloggedin", &LeaderboardScene::userloggedin);
    // Comes last, when the tab buttons, the current-tab state and the subscriptions are all set.
    showScreen1(0);
}

// The lambda builds the nodes of the tab it is asked for: 0 is the static board, 1 to 3 are lists
// from getListLayer.
void LeaderboardScene::showScreen1(int n) {
    switchTab(n, 4, [this](int tab) { return tab == 0 ? getGlobalLayer() : getListLayer(tab); });
}

// Collects the tab's nodes in the list that showScreen1's lambda returns to switchTab. A node
// added to this board has to go into it as well, either by push_back or by passing &nodes to the
// button helpers.
LeaderboardScene::NodeList LeaderboardScene::getGlobalLayer() {
    NodeList nodes;
    const int W = nWidth, H = nHeight;
    const std::string p = pref;
    auto base = [&](float x, float y, const std::string& text, double units, engine::Color4 color) {
        auto* label = addLabel(x, y, text, fontName, fontSize(units));
        label->setTextColor(color);
        nodes.push_back(label);
        return label;
    };
    // The game buttons post the player's own record: this board has no fields to read.
    auto post = [this](Node*) { backupRecord(scoreValue()); };
    auto backup = [this](Node* s) { backupCallback(s); };
    auto restore = [this](Node* s) { restoreCallback(s); };
    // Paired with games by index, in the upper and the lower row alike: "50 Games" posts the
    // score, "100 Games" runs the backup and "200 Games" the restore.
    const ButtonCallback actions[] = {post, backup, restore};
    const char* games[] = {"50 Games", "100 Games", "200 Games"};

    nodes.push_back(addScaleGraphics(float(W / 2 - 450), 123, 900, float(H - 125), p + "board.png"));
    base(float(W / 2 - 100), 200, "See Top Challengers", 1.0, kAccent);
    nodes.push_back(addLabelButton(float(W - 180), 150, [this](Node* s) { closeCallback(s); }, "Close", &nodes));
    // With W 1080 the buttons stand at x 205, 455 and 705.
    for (int k = 0; k < 3; ++k)
        nodes.push_back(addLabelButton2(float((W - 750) / 2 + 40 + 250 * k), 255, actions[k], games[k], &nodes));
    base(float(W / 2), 400, "My Challenge Score:", 0.9, kInk);
    base(float(W / 2 - 300), 500, "Game", 1.0, kSoftInk);
    base(float(W / 2), 500, "Score", 1.0, kSoftInk);
    base(float(W / 2 + 300), 500, "Rank", 1.0, kSoftInk);
    const char* rowsOf[] = {"50 Game", "100 Game", "200 Game"};
    for (int r = 0; r < 3; ++r) {
        const float y = float(600 + 100 * r);
        base(float(W / 2 - 300), y, rowsOf[r], 0.8, kInk);
        // Row r keeps its score cell at index 2r and its rank cell at 2r + 1, so "100 Game" (r =
        // 1) owns cells 2 and 3.
        challengeCells[2 * r] = base(float(W / 2), y, "-", 0.8, kInk);
        challengeCells[2 * r + 1] = base(float(W / 2 + 300), y, "-", 0.8, kInk);
    }
    // This heading and the buttons below it are placed from the bottom edge, while the table above
    // keeps fixed distances from the top.
    base(float(W / 2), float(H - 300), "Play - Challenge Other Players", 1.0, kAccent);
    for (int k = 0; k < 3; ++k)
        nodes.push_back(addLabelButton2(float((W - 750) / 2 + 40 + 250 * k), float(H - 255), actions[k], games[k],
                                        &nodes));
    nodes.push_back(addStatusLine());
    return nodes;
}
