// GamesLayer: the exit screen the back key opens over the game. It asks
// whether to leave and shows the maker's other games, three icons a row in a
// new random order each time; an icon opens that game's store page through
// the host, exit ends the program and cancel returns to the game.
#pragma once

#include <string>
#include <vector>

#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/table_view.h"
#include "ui/graphics_base.h"

// One catalogue entry.
class gameItem : public engine::Ref {
public:
    gameItem(std::string titleText, std::string package, std::string iconFile)
        : title(std::move(titleText)), packageId(std::move(package)), icon(std::move(iconFile)) {}

    std::string title;
    std::string packageId;
    std::string icon;
};

class GamesLayer : public GraphicsBase, public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    static engine::RefPtr<engine::Scene> scene();

    // Set by the game screen's back key before it opens this screen: the exit form.
    static bool bExitAd;

    GamesLayer();
    ~GamesLayer() override;
    bool init() override;

    GamesLayer* getPopupLayer();
    void gameClicked(engine::Node* sender);
    void menuCloseCallback(engine::Node* sender);
    void menuCancelCallback(engine::Node* sender);

    size_t numberOfCellsInTableView(engine::TableView* table) override;
    engine::Size tableCellSizeForIndex(engine::TableView* table, size_t index) override;
    engine::RefPtr<engine::TableViewCell> tableCellAtIndex(engine::TableView* table, size_t index) override;

    std::vector<engine::RefPtr<gameItem>> games;
    int nRows = 1;
    int nColumns = 3;
    int nRowHeight = 250;
    int nColumnWidth = 266;
    int nCellWidth = 800;
    int nCellHeight = 250;
    engine::WeakRef<engine::TableView> tableView;
};
