// The exit screen with the catalogue: the shuffle, the title and buttons,
// and the table of icon rows.
#include "screens/games_layer.h"

#include <utility>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/random.h"
#include "game/hello_world.h"
#include "host/java_invoke.h"
#include "screens/catalogue.h"

namespace {

constexpr int kTitleSize = 28;     // trunc(font unit × 0.8)
constexpr int kLineSize = 17;      // trunc(font unit × 0.5)
constexpr int kGameTitleSize = 26;  // trunc(font unit × 0.75)
// A game's name fits the 158-wide card with a margin, at 18 points at least.
constexpr float kTitleWidth = 146.f;
constexpr float kSheetTop = 95.f;
constexpr float kTitleFloor = 18.f;
constexpr engine::Color4 kBlack{0, 0, 0, 255};
constexpr engine::Color4 kWhite{255, 255, 255, 255};

}  // namespace

bool GamesLayer::bExitAd = false;

engine::RefPtr<engine::Scene> GamesLayer::scene() {
    auto scene = engine::Scene::create();
    auto layer = engine::makeRef<GamesLayer>();
    layer->nRows = 1;
    layer->nColumns = 3;
    if (layer->init()) scene->addChild(layer);
    return scene;
}

GamesLayer::GamesLayer() = default;
GamesLayer::~GamesLayer() = default;

bool GamesLayer::init() {
    if (!initBase()) return false;
    engine::logDebug("GamesLayer");
    getPopupLayer();
    return true;
}

GamesLayer* GamesLayer::getPopupLayer() {
    games.clear();
    for (const auto& entry : screens::catalogue())
        games.push_back(engine::makeRef<gameItem>(entry.title, entry.packageId, entry.icon));
    // Every draw is taken modulo count − 1, so the last entry always moves
    // into the first count − 1 places. Fewer than two entries stay as they are.
    if (games.size() >= 2) {
        auto& random = engine::Director::get().random();
        const size_t modulus = games.size() - 1;
        for (size_t i = games.size(); i-- > 0;) std::swap(games[i], games[random.next() % modulus]);
    }
    engine::logDebug("GamesLayer 1");

    addGraphics(0, 0, HelloWorld::getBackgroundFile());
    // A light sheet under the black texts, which the dark backgrounds would
    // swallow; at the background's z, so the catalogue draws over it. It
    // starts below the title row, as on the help screen, so the Cancel and
    // Exit buttons sit on the background rather than over its corners.
    addGraphics(0, kSheetTop, "sheet.png")->setLocalZOrder(0);
    addLabel(static_cast<float>(nWidth / 2), 50, "Exit Game", "Arial Bold", kTitleSize)->setTextColor(kWhite);
    addLabel(static_cast<float>(nWidth / 2), 150, "More games from same developer, tap icon to download",
             "Arial Bold", kLineSize)
        ->setTextColor(kBlack);
    engine::logDebug("GamesLayer 2");

    addButton(static_cast<float>(nWidth - 177), 15, "leaderboard/btexit.png", "leaderboard/btexit.png",
              "leaderboard/btexit.png", [this](engine::Node* s) { menuCloseCallback(s); })
        ->setScale(1.1f);
    addButton(27, 15, "leaderboard/btcancel.png", "leaderboard/btcancel.png", "leaderboard/btcancel.png",
              [this](engine::Node* s) { menuCancelCallback(s); })
        ->setScale(1.3f);
    setBackAction([this] { menuCancelCallback(nullptr); });

    nCellWidth = 800;
    nCellHeight = 250;
    auto table = engine::TableView::create(this, {800, 950});
    table->setPosition(0, 130);
    table->setDelegate(this);
    nRowHeight = nCellHeight / nRows;
    nColumnWidth = nCellWidth / nColumns;
    addChild(table);
    table->reloadData();
    tableView = table.get();
    return this;
}

size_t GamesLayer::numberOfCellsInTableView(engine::TableView*) {
    return games.size() / static_cast<size_t>(nRows * nColumns) + 1;
}

engine::Size GamesLayer::tableCellSizeForIndex(engine::TableView*, size_t) {
    return {static_cast<float>(nCellWidth), static_cast<float>(nCellHeight)};
}

engine::RefPtr<engine::TableViewCell> GamesLayer::tableCellAtIndex(engine::TableView*, size_t index) {
    auto cell = engine::TableViewCell::create();
    auto container = GraphicsBase::create();
    container->initBase(static_cast<float>(nCellWidth), static_cast<float>(nCellHeight));
    for (int j = 0; j < nColumns; ++j) {
        const size_t k = static_cast<size_t>(nColumns) * index + static_cast<size_t>(j);
        if (k >= games.size()) break;
        const auto colX = static_cast<float>(nColumnWidth * j + nColumnWidth / 2);
        container->addGraphics(colX - 79, 0, "games/gamebase.png");
        const std::string& icon = games[k]->icon;
        auto* button = container->addButton(colX - 36, 22, icon, icon.c_str(), icon.c_str(),
                                            [this](engine::Node* s) { gameClicked(s); });
        button->setScale(1.6f);
        button->setTag(static_cast<int>(k));
        // A long name keeps to its card: shrunk, then cut (the fit rule).
        auto* title = container->addLabel(colX, 175, games[k]->title, kGameTitleSize);
        title->fitInto({kTitleWidth, 0.f}, kTitleFloor);
        title->setTextColor(kBlack);
    }
    cell->addChild(container, 1);
    return cell;
}

void GamesLayer::gameClicked(engine::Node* sender) {
    if (sender == nullptr || sender->tag() < 0 || static_cast<size_t>(sender->tag()) >= games.size()) return;
    javaInvoke::showAppDownload(games[static_cast<size_t>(sender->tag())]->packageId, gameData::DownloadMarket);
}

void GamesLayer::menuCloseCallback(engine::Node*) {
    if (bExitAd) engine::Director::get().end();
}

void GamesLayer::menuCancelCallback(engine::Node*) {
    engine::Director::get().popScene();
    javaInvoke::showAds(1);
}
