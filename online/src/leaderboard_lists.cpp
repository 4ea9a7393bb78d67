// The list tabs: board, headings, the table of rows, the rank line, their
// requests, and the device-key request of the background instance.
#include <cstdio>

#include "answer.h"
#include "data/game_data.h"
#include "engine/director.h"
#include "engine/sprite.h"
#include "online/jsonx.h"
#include "online/leaderboard_scene.h"

using engine::Node;

namespace {

constexpr engine::Size kRowSize{730, 65};
// A row's texts shrink to this share of their size before they are cut,
// and keep this gap (design units) to the next column.
constexpr float kRowFloor = 0.75f;
constexpr float kColumnGap = 12.f;

// One device-key request at a time in the process: on a first start the
// background instance and the Submit tab both want one, and two keys would
// split the device in two on the lists.
// The instance that asked: when it goes without hearing the answer, the next
// one may ask again.
const LeaderboardScene* g_devKeyAsker = nullptr;

}  // namespace

void LeaderboardScene::requestDevKey() {
    if (g_devKeyAsker) return;
    g_devKeyAsker = this;
    getDevKey(gameData::gameName);
}

void LeaderboardScene::devKeyAnswered() { g_devKeyAsker = nullptr; }

void LeaderboardScene::forgetDevKeyRequest(const LeaderboardScene* asker) {
    if (!asker || asker == g_devKeyAsker) g_devKeyAsker = nullptr;
}

void LeaderboardScene::getDevKey(const std::string& game) {
    JSONX body;
    body.add("game", game);
    online::send("devkey", "/Score.svc/Rest/devid", body);
}

void LeaderboardScene::getTopScorer(const std::string& game, int count, int asc, const std::string& report,
                                    const std::string& did, int cat) {
    JSONX body;
    body.add("game", game);
    body.add("report", report);
    body.add("did", did);
    body.addInt("count", count);
    body.addInt("asc", asc);
    body.addInt("cat", cat);
    online::send("topscores", "/Score.svc/Rest/topscores", body);
}

void LeaderboardScene::getRichestList(const std::string& pid) {
    JSONX body;
    body.add("pid", pid);
    online::send("richest", "/users.svc/Rest/richest", body);
}

void LeaderboardScene::getUniqueKey() {
    if (!gameData::getData()->devid.empty()) return;
    bQuiet = true;
    m_devKeyAwaited = true;
    subscribe("httpresponse", &LeaderboardScene::requestResponse);
    requestDevKey();
}

// The background instance stops listening once nothing it sent is unanswered.
void LeaderboardScene::stopListeningWhenIdle() {
    if (!bQuiet || statusLabel || m_devKeyAwaited || bExchangeAwaited) return;
    unsubscribe("httpresponse");
    unsubscribe("enabledisbalelead");
}

LeaderboardScene::NodeList LeaderboardScene::getListLayer(int n) {
    NodeList nodes;
    const std::string p = pref;
    const int x0 = nWidth / 2 - 365;
    nodes.push_back(addScaleGraphics(float(nWidth / 2 - 450), 123, 900, float(nHeight - 125), p + "board.png"));
    nodes.push_back(addGraphics(float(x0), 135, p + "popupheader.png"));

    struct Heading {
        const char* text;
        float width, centreX;
    };
    for (const Heading& h : {Heading{"Score", 300, float(x0 + 200)}, Heading{"Player", 200, float(x0 + 300)},
                             Heading{"City / Country", 300, float(x0 + 600)}}) {
        auto label = engine::Label::createWithTTF(h.text, fontName, fFontSize, {h.width, 65}, engine::HAlign::Left,
                                                  engine::VAlign::Center);
        label->setTextColor(kWhite);
        label->setPosition(centreToEngine(h.centreX, 170));
        nodes.push_back(label.get());
        addWidget(label, nullptr);
    }

    auto* message = addLabel1(float(nWidth / 2), float(nHeight / 2), "Loading info...", fontName, int(fFontSize));
    message->fitInto({float(nWidth) - 80.f, 0.f}, fFontSize * 0.6f);
    message->setTextColor(kInk);
    listMessageLabel = message;
    nodes.push_back(message);

    rows.clear();
    auto table = engine::TableView::create(this, {730, float(nHeight - 457)});
    table->setDelegate(this);
    table->setPosition(float(x0), 250);
    m_tableRows[table.get()] = {};
    table->reloadData();
    listTable = table.get();
    nodes.push_back(table.get());
    addChild(table, static_cast<int>(childCount()) + 1);

    auto* rank = addLabel1(float(nWidth / 3), float(nHeight - 195), "MY RANK: ", fontName, int(fFontSize));
    rank->setTextColor(kInk);
    rankLabel = rank;
    nodes.push_back(rank);

    nodes.push_back(addLabelButton(float(nWidth / 2 + 195), float(nHeight - 240), [this](Node* s) { closeCallback(s); },
                                   "Close", &nodes));

    m_listTabs[n] = ListTab{table.get(), rank, message};
    m_listQueue.push_back(n);
    sendNextList();
    return nodes;
}

// One list request at a time: the answers carry only their tag, so each one
// goes to the tab whose request is out.
void LeaderboardScene::sendNextList() {
    if (m_listInFlight != -1 || m_listQueue.empty()) return;
    m_listInFlight = m_listQueue.front();
    m_listQueue.pop_front();
    const gameData* record = gameData::getData();
    const std::string game = gameData::gameName;
    switch (m_listInFlight) {
        case 1: getTopScorer(game, 10, 0, "daily", record->devid, 1); break;
        case 2: getTopScorer(game, 10, 0, "weekly", record->devid, 1); break;
        case 3: getTopScorer(game, 10, 0, "all", record->devid, 2); break;
        case 5: getRichestList(record->pid); break;
        default: getTopScorer(game, 10, 0, "all", record->devid, 1); break;
    }
}

// The tab the list answer being handled belongs to (the one built last when
// this screen has none out), and the next request goes.
LeaderboardScene::ListTab LeaderboardScene::takeListTarget() {
    const int tab = m_listInFlight;
    m_listInFlight = -1;
    auto it = m_listTabs.find(tab);
    return it != m_listTabs.end() ? it->second : ListTab{listTable, rankLabel, listMessageLabel};
}

std::string LeaderboardScene::placeText(const std::string& city, const std::string& country) {
    if (city.empty()) return country;
    if (country.empty()) return city;
    return city + " / " + country;
}

size_t LeaderboardScene::numberOfCellsInTableView(engine::TableView* table) {
    auto it = m_tableRows.find(table);
    return it != m_tableRows.end() ? it->second.size() : rows.size();
}

engine::Size LeaderboardScene::tableCellSizeForIndex(engine::TableView*, size_t) { return kRowSize; }

engine::RefPtr<engine::TableViewCell> LeaderboardScene::tableCellAtIndex(engine::TableView* table, size_t i) {
    auto it = m_tableRows.find(table);
    const Rows& list = it != m_tableRows.end() ? it->second : rows;
    if (i >= list.size()) return nullptr;
    const score& row = *list[i];
    auto cell = engine::TableViewCell::create();
    const std::string p = pref;

    auto stripe = engine::Sprite::create(p + (i % 2 == 1 ? "liststripe1.png" : "liststripe2.png"));
    stripe->setAnchorPoint({0.f, 0.f});
    cell->addChild(stripe);

    const float size = fontUnit() * 0.7f;
    // Names, cities and scores come from other players: one line each,
    // shrunk and then cut to their column (the fit rule).
    auto text = [&](const std::string& s, engine::Size box, float x) {
        const bool boxed = box.width > 0.f;
        auto label = engine::Label::createWithTTF(s, fontName, size, {},
                                                  boxed ? engine::HAlign::Left : engine::HAlign::Center,
                                                  engine::VAlign::Center);
        if (boxed) {
            label->fitInto({box.width - kColumnGap, box.height}, size * kRowFloor);
            label->setAnchorPoint({0.f, 0.5f});
            label->setPosition(x - box.width / 2, 32);
        } else {
            label->setPosition(x, 32);
        }
        label->setTextColor(kInk);
        cell->addChild(label);
    };
    char buf[64];
    std::snprintf(buf, sizeof buf, "%zu.", i + 1);
    text(buf, {}, 20);
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(row.fScore));
    text(buf, {240, 65}, 170);
    text(row.name, {200, 65}, 350);
    text(placeText(row.city, row.country), {300, 65}, 610);
    return cell;
}
