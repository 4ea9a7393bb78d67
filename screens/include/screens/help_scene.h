// HelpScene: how to play, as a scrolling list of ten text rows (headings and
// paragraphs), with a close button and, where advertising is supported, a
// button to the host's privacy page.
#pragma once

#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/table_view.h"
#include "ui/graphics_base.h"

// One row of the help list.
class helpItem : public engine::Ref {
public:
    static engine::RefPtr<helpItem> create(const std::string& text, engine::Color3 color, float fontSize,
                                           float rowHeight);

    engine::Color3 color;
    std::string text;
    float fontSize = 0.f;
    float rowHeight = 0.f;
};

class HelpScene : public GraphicsBase, public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    static engine::RefPtr<engine::Scene> scene();

    // Where players send their questions (row 10); a setting of the build.
    static const char* const supportEmail;

    HelpScene();
    ~HelpScene() override;
    bool init() override;

    HelpScene* getBackGroundLayer();
    void menuCloseCallback(engine::Node* sender);
    void privacyCallback(engine::Node* sender);

    size_t numberOfCellsInTableView(engine::TableView* table) override;
    engine::Size tableCellSizeForIndex(engine::TableView* table, size_t index) override;
    engine::RefPtr<engine::TableViewCell> tableCellAtIndex(engine::TableView* table, size_t index) override;

    std::vector<engine::RefPtr<helpItem>> helpItems;
    engine::WeakRef<engine::TableView> tableView;
};
