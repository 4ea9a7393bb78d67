// The game screen's creation, its records and the helpers the rules share.
#include "game/hello_world.h"

#include <cstdio>

#include "data/game_data.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/notification_center.h"
#include "engine/user_default.h"
#include "game/game_routes.h"
#include "host/java_invoke.h"

using engine::RefPtr;

// Builds the game screen and keeps its cells, labels and stored record in step. Creation settles
// the theme and block set from the record first, since the pictures depend on them, then lays out
// labels, buttons and the 9 by 9 board, and last restores a saved game or starts the score at
// zero. The cells' states are the source for the plain grid the rules work on, while the sprite
// places measured during layout feed the drop target rule. The mode and theme are static, so they
// are shared by all game screens and outlive each one.
int HelloWorld::nMode = 0;
int HelloWorld::nTheme = 1;

namespace {

constexpr int kLabelSize = 26;  // trunc(font unit × 0.75)
constexpr engine::Color3 kNumberColour{0, 255, 0};
constexpr float kBoardLeft = 62.f;
constexpr float kBoardTop = 205.f;
constexpr float kScoreRowBottom = 160.f;

// Rounds to a whole number without an exponent, so 1234.6 reads 1235. The XP points are a double
// and can carry fractions.
std::string formatXp(double xp) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", xp);
    return text;
}

}  // namespace

CellDetail::~CellDetail() = default;
layerDesign::~layerDesign() = default;

RefPtr<engine::Scene> HelloWorld::scene() { return makeScreenScene<HelloWorld>(); }

// Reads the static theme, so init has to set nTheme before asking for the file; theme 3 gives
// layer3.png.
std::string HelloWorld::getBackgroundFile() {
    char name[32];
    std::snprintf(name, sizeof name, "layer%d.png", nTheme);
    return name;
}

HelloWorld::HelloWorld() : record(gameData::getData()) {
    // Reserved once: the drop handler then fills these without allocating.
    targetCells.reserve(game::kMaxPieceSide * game::kMaxPieceSide);
    // A piece box holds at most 4 by 4 cells, so 16 entries are enough for one piece.
    litCells.reserve(game::kMaxPieceSide * game::kMaxPieceSide);
    breakCells.reserve(game::kBoardSize);
}

// Once a run, the first game screen tells the player when the record's store
// was damaged (a fresh one was started; the old file is kept beside it) or
// cannot be written (progress lasts this session only).
void HelloWorld::showStoreNotice() {
    // Static, so a new game screen later in the same run does not repeat the notice. It is set
    // only once there is a text to show, which leaves a store that fails later still able to
    // report it.
    static bool shown = false;
    const auto& store = engine::Director::get().userDefault();
    // Damage is tested first: a store that is both damaged and not writable shows only the damage
    // text.
    const char* text = store.wasDamaged()      ? "Saved data was damaged: starting afresh"
                       : !store.isPersistent() ? "Progress cannot be saved on this device"
                                               : nullptr;
    if (shown || !text) return;
    shown = true;
    engine::logDebug("store notice: %s", text);
    showMessageBubble(static_cast<float>(nWidth / 2), static_cast<float>(nHeight / 2), text, kLabelSize, 100.f);
}

// The observer added in init captures this, so it must be gone before the screen is. The exists
// check keeps a screen destroyed after the director from calling into it.
HelloWorld::~HelloWorld() {
    if (engine::Director::exists()) engine::Director::get().notifications().removeAllObservers(this);
}

bool HelloWorld::init() {
    if (!initBase()) return false;
    bDragging = false;

    // Colour numbers outside their ranges come from older or damaged records.
    if (record->btheme < 1 || record->btheme > 7) {
        record->btheme = 1;
        record->save();
    }
    // Has to follow the range check and precede getBackgroundFile below, which builds the file
    // name from it.
    nTheme = record->btheme;
    if (record->bcolor < 1 || record->bcolor > 2) {
        record->bcolor = 1;
        record->save();
    }
    nBlockSet = record->bcolor;

    enableTouchesAllAtOnce();

    addGraphics(0, 0, getBackgroundFile());
    fBubbleX = static_cast<float>(nWidth / 2);
    fBubbleY = static_cast<float>(nHeight / 2);
    // Score bubbles stay below the XP, SCORE and BEST rows (their bottom edge).
    fBubbleTopMargin = kScoreRowBottom;

    const auto w = static_cast<float>(nWidth);
    addBMLabel(static_cast<float>(nWidth / 2 - 100), 50, "XP:  ", kLabelSize);
    auto* xp = addBMLabel(static_cast<float>(nWidth / 2 + 120), 50, formatXp(record->xppoints), kLabelSize);
    xp->setColor(kNumberColour);
    xp->setTag(game::tags::kXpLabel);
    xpLabel = xp;
    // A restore or a coin exchange changes the XP points while this screen
    // waits below the online screens: the line follows the record.
    engine::Director::get().notifications().addObserver(this, "updateinventory", [this](const auto&) {
        // The label is looked up on each notice and skipped when it is no longer there.
        if (auto* label = xpLabel.get()) label->setString(formatXp(gameData::getData()->xppoints));
    });
    addBMLabel(205, 130, "SCORE: ", kLabelSize);
    auto* score = addBMLabel(350, 130, std::to_string(record->sessionscore), kLabelSize);
    score->setColor(kNumberColour);
    score->setTag(game::tags::kScoreLabel);
    scoreLabel = score;
    addBMLabel(w - 260, 130, "BEST:  ", kLabelSize);
    auto* best = addBMLabel(w - 120, 130, std::to_string(record->bestscore), kLabelSize);
    best->setColor(kNumberColour);
    best->setTag(game::tags::kBestLabel);
    bestLabel = best;

    auto* pause = addButton(40, 30, "pause.png", "pause.png", "pause.png",
                            [this](engine::Node* sender) { backCallback(sender); });
    pause->setScale(1.35f);
    pause->setTag(game::tags::kPauseButton);
    auto* help = addButton(w - 120, 10, "help.png", "help.png", "help.png",
                           [this](engine::Node* sender) { helpCallback(sender); });
    help->setTag(game::tags::kHelpButton);

    addGraphics(kBoardLeft, kBoardTop, "gridbase.png");

    nBoardCols = nBoardRows = game::kBoardSize;
    boardRows.reserve(game::kBoardSize);
    for (int i = 0; i < nBoardRows; ++i) {
        std::vector<RefPtr<CellDetail>> row;
        row.reserve(game::kBoardSize);
        for (int j = 0; j < nBoardCols; ++j) {
            auto cell = engine::makeRef<CellDetail>();
            cell->nState = 0;
            cell->imageName = game::kEmptyCellImage;
            auto* sprite = addGraphics(kBoardLeft + game::kCellPitch * j, kBoardTop + game::kCellPitch * i,
                                       game::kEmptyCellImage);
            // Gives each cell its own tag, counted row by row: row 2, column 3 is kFirstCell + 21.
            sprite->setTag(game::tags::kFirstCell + game::kBoardSize * i + j);
            cell->blockSprite = sprite;
            row.push_back(std::move(cell));
            // The target rule reads the cell pictures' places; they never move.
            if (i == 0) m_geometry.colX[j] = sprite->position().x;
            if (j == 0) m_geometry.rowY[i] = sprite->position().y;
            m_geometry.cellWidth = sprite->contentSize().width;
        }
        boardRows.push_back(std::move(row));
    }

    DrawChip(-1);

    // Any mode other than 0 begins with a session score of zero and skips the saved game. Mode 0
    // restores it, and if the restored position is already over, the game restarts at once so the
    // player is not left without a move.
    if (nMode != 0) {
        record->sessionscore = 0;
        updateScore(0);
    } else {
        restore();
        if (isgameover()) Restartgame();
    }

    javaInvoke::showAds(1);
    showStoreNotice();
    return true;
}

std::string HelloWorld::getBlockImage(int index) const { return game::blockImage(index, nBlockSet); }

// pushRoute logs and returns false when there is no help route or it yields no scene; the result
// is ignored, so the player simply stays here.
void HelloWorld::helpCallback(engine::Node*) {
    game::pushRoute(game::GameRoutes::instance.helpScene, "help");
}

// Builds a fresh copy on each call, so changing the result does not touch the screen. It indexes
// all 9 by 9 cells and therefore needs init to have filled boardRows. Only state 1 counts as
// occupied.
game::Grid HelloWorld::gridState() const {
    game::Grid grid;
    for (int i = 0; i < game::kBoardSize; ++i)
        for (int j = 0; j < game::kBoardSize; ++j) grid.set(i, j, boardRows[i][j]->nState == 1);
    return grid;
}

// Gives the top-left cell of the piece's box, not a promise that the piece fits there: occupied
// cells and the right and bottom edges still need a placement test. The rule derives the piece's
// rows and columns from the content size, so a layer 150 wide counts as two columns.
std::optional<game::CellPos> HelloWorld::targetPosition(layerDesign* piece) const {
    auto* layer = piece ? piece->pieceLayer.get() : nullptr;
    if (!layer) return std::nullopt;
    const auto p = layer->position();
    const auto s = layer->contentSize();
    return game::findTarget({p.x, p.y, s.width, s.height}, m_geometry);
}

// Changes the picture only. nState stays as it was, so the rules see no difference.
void HelloWorld::setCellPicture(CellDetail* cell, const std::string& file) {
    if (auto* sprite = cell->blockSprite.get()) sprite->setTexture(file);
}

void HelloWorld::storeScores() {
    auto& store = engine::Director::get().userDefault();
    // The three scores belong together: one durable write for all of them.
    engine::UserDefault::Batch batch(store);
    store.setInt("bestscore", record->bestscore);
    store.setInt("sessionscore", record->sessionscore);
    store.setDouble("xppoints", record->xppoints);
}

// A null dialog leaves the screen and bDialogOpen untouched. Otherwise the flag goes up here and
// is not lowered here; autoplay watches it to learn that a game has ended.
void HelloWorld::openDialog(RefPtr<GraphicsBase> dialog) {
    if (!dialog) return;
    dialog->parentScreen = this;
    bDialogOpen = true;
    dialog->setAnchorPoint({0.f, 0.f});
    // With the anchor at the bottom-left corner, half the difference in size centres the dialog: a
    // 600 wide dialog on a 720 wide screen sits at 360 - 300 = 60.
    dialog->setPosition(static_cast<float>(nWidth / 2 - dialog->nWidth / 2),
                        static_cast<float>(nHeight / 2 - dialog->nHeight / 2));
    dialog->setTag(game::tags::kOverlay);
    // The move hands over the reference and has to come last, since every line above still uses
    // dialog.
    addChild(std::move(dialog), 10000);
}
