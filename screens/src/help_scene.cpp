// The help screen: its ten rows and the table that shows them.
#include "screens/help_scene.h"

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/label.h"
#include "game/hello_world.h"
#include "host/java_invoke.h"

#ifndef GRIDORA_SUPPORT_EMAIL
// Shows a fixed help text as a table with one cell per row. While the screen is built, kRows is
// turned into helpItem objects, and the table, which has this screen as its source and delegate,
// then asks back for the count, heights and cells by index into helpItems. That list must
// therefore be complete before reloadData. Closing clears the opener's bDialogOpen, pops the scene
// and notifies the host. The support address can be replaced by a compiler definition of the same
// name.
#define GRIDORA_SUPPORT_EMAIL "support@gridora.example"
#endif

namespace {

constexpr int kHeadingSize = 35;    // trunc(font unit)
constexpr int kParagraphSize = 26;  // trunc(font unit × 0.75)
constexpr engine::Color3 kBlack{0, 0, 0};

// The height is set by hand and not measured from the text, so a longer text may need a larger
// one. It serves as both the cell's height and the label's box. A null text marks the row that
// gets the support address.
struct Row {
    const char* text;
    int size;
    float height;
};

constexpr Row kRows[] = {
    {"HOW TO PLAY", kHeadingSize, 100},
    {"Gridora is a fun addictive game, player's goal is to maximise the score points and beat the best score "
     "without going NO POSSIBLE MOVE",
     kParagraphSize, 150},
    {"The game shows three blocks at bottom of the grid, tap the block and move onto grid and try to complete "
     "the row/column, once the row/column is complete it breaks and disappears.",
     kParagraphSize, 220},
    {"SCORING", kHeadingSize, 75},
    {"Score points are given on each block move and when row/column completes", kParagraphSize, 100},
    {"Post XP points in score leader board and show your achievement to other players globally", kParagraphSize,
     110},
    {"UPGRADE", kHeadingSize, 75},
    {"Unlock new color blocks through settings screen as game progresses and you accumulate more XP points",
     kParagraphSize, 140},
    {"SUPPORT", kHeadingSize, 75},
    {nullptr, kParagraphSize, 150},  // the support address, made at build time of the screen
};

}  // namespace

const char* const HelpScene::supportEmail = GRIDORA_SUPPORT_EMAIL;

engine::RefPtr<helpItem> helpItem::create(const std::string& text, engine::Color3 color, float fontSize,
                                          float rowHeight) {
    auto item = engine::makeRef<helpItem>();
    item->text = text;
    item->color = color;
    item->fontSize = fontSize;
    item->rowHeight = rowHeight;
    return item;
}

engine::RefPtr<engine::Scene> HelpScene::scene() { return makeScreenScene<HelpScene>(); }

HelpScene::HelpScene() = default;
HelpScene::~HelpScene() = default;

bool HelpScene::init() {
    if (!initBase()) return false;
    getBackGroundLayer();
    return true;
}

HelpScene* HelpScene::getBackGroundLayer() {
    // init has already called initBase without a size; this call fixes it at 800 by 1280, which
    // the positions and the table size below are written for.
    initBase(800, 1280);
    javaInvoke::showAds(0);
    addGraphics(0, 0, HelloWorld::getBackgroundFile());
    // A light sheet under the black rows, at the background's z so the list draws over it.
    addGraphics(0, 90, "sheet.png")->setLocalZOrder(0);
    addButton(static_cast<float>(nWidth - 70), 20, "close.png", "close.png", "close.png",
              [this](engine::Node* s) { menuCloseCallback(s); });
    // The null sender is fine, as menuCloseCallback does not look at it.
    setBackAction([this] { menuCloseCallback(nullptr); });
    if (gameData::bAdSupported)
        addButton(5, 20, "leaderboard/btprivacy.png", "leaderboard/btprivacy.png", "leaderboard/btprivacy.png",
                  [this](engine::Node* s) { privacyCallback(s); })
            ->setScale(0.8f);

    // Emptied first, so that building the layer again would not list the rows twice.
    helpItems.clear();
    for (const Row& row : kRows) {
        // The first piece is wrapped in std::string because two plain C strings cannot be joined
        // with +.
        const std::string text = row.text != nullptr ? std::string(row.text)
                                                     : std::string("Send queries in email to '") + supportEmail + "'";
        helpItems.push_back(helpItem::create(text, kBlack, static_cast<float>(row.size), row.height));
    }

    auto table = engine::TableView::create(this, {800, 1078});
    // Counted from the bottom edge: 100 plus the height of 1078 puts the table's top at 1178,
    // which is 102 below the top of a 1280 high screen and so just inside the sheet that starts at
    // 90.
    table->setPosition(0, 100);
    table->setDelegate(this);
    addChild(table);
    table->reloadData();
    tableView = table.get();
    return this;
}

size_t HelpScene::numberOfCellsInTableView(engine::TableView*) { return helpItems.size(); }

engine::Size HelpScene::tableCellSizeForIndex(engine::TableView*, size_t index) {
    // An index past the end gets no height, in step with tableCellAtIndex, which returns an empty
    // cell for it.
    return {800.f, index < helpItems.size() ? helpItems[index]->rowHeight : 0.f};
}

engine::RefPtr<engine::TableViewCell> HelpScene::tableCellAtIndex(engine::TableView*, size_t index) {
    auto cell = engine::TableViewCell::create();
    if (index >= helpItems.size()) return cell;
    const helpItem& item = *helpItems[index];
    auto container = GraphicsBase::create();
    container->initBase(958, item.rowHeight);
    // The box is 800 wide and as high as the row, so long texts wrap at that width and start at
    // the top of the cell.
    auto label = engine::Label::createWithTTF(item.text, fontname, item.fontSize, {800, item.rowHeight},
                                              engine::HAlign::Center, engine::VAlign::Top);
    // The label is placed by its centre: in a row 150 high that is 400, 75, converted from design
    // to engine coordinates.
    label->setPosition(container->centreToEngine(400, item.rowHeight / 2));
    label->setTextColor({item.color.r, item.color.g, item.color.b, 255});
    container->addChild(label, static_cast<int>(container->childCount()) + 1);
    cell->addChild(container, static_cast<int>(index));
    return cell;
}

void HelpScene::menuCloseCallback(engine::Node*) {
    // The opener may be unset or already gone, and closing must still work then. The flag is
    // cleared before the pop, which may release this screen.
    if (auto* opener = parentScreen.get()) opener->bDialogOpen = false;
    engine::Director::get().popScene();
    javaInvoke::showAds(1);
}

void HelpScene::privacyCallback(engine::Node*) { javaInvoke::showPrivacy(); }
