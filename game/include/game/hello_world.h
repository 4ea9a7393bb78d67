// HelloWorld: the game screen. It owns the board's cell records and the
// tray's piece records, binds the plain rules (board.h, pieces.h,
// drag_rules.h, saved_game.h) to sprites, touches, actions and the store, and
// opens the overlay and the side screens only through GameRoutes — it never
// includes screens/, which sits above it.
//
// The scene dump finds its parts by tag (see game::tags): the three number
// labels, every board cell's picture, and the tray pieces' layers (placed and
// cleared pieces stay in the tree hidden).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/label.h"
#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "game/board.h"
#include "game/drag_rules.h"
#include "game/pieces.h"
#include "ui/graphics_base.h"

class gameData;

namespace game::tags {
inline constexpr int kScoreLabel = 1;
inline constexpr int kBestLabel = 2;
inline constexpr int kXpLabel = 3;
inline constexpr int kPauseButton = 4;
inline constexpr int kHelpButton = 5;
inline constexpr int kFirstCell = 100;   // + 9 × row + column
inline constexpr int kFirstPiece = 200;  // + tray slot
inline constexpr int kFlyingBlock = 300;
inline constexpr int kOverlay = 400;
}  // namespace game::tags

// One cell of the board or of a piece.
class CellDetail : public engine::Ref {
public:
    ~CellDetail() override;

    engine::WeakRef<engine::Sprite> blockSprite;  // none for an empty cell of a piece
    int nState = 0;                               // 0 empty, 1 occupied
    std::string imageName;
};

// One piece: its box of cells and the layer that shows it.
class layerDesign : public engine::Ref {
public:
    ~layerDesign() override;

    std::vector<std::vector<engine::RefPtr<CellDetail>>> cells;  // nRows rows of nCols
    engine::WeakRef<GraphicsBase> pieceLayer;
    int nType = 0;
    int nRows = 0, nCols = 0;
    int nAnchorCol = 0, nAnchorRow = 0;
    std::string imageName;
    int nBlocks = 0;
    // The rules' copy of the shape `cells` was built from; neither changes
    // after the piece is made.
    game::PieceShape shape;
    // Engine position of the layer in its tray slot (where the slide-in ends).
    engine::Vec2 trayHome;
};

class HelloWorld : public GraphicsBase {
public:
    static engine::RefPtr<engine::Scene> scene();
    static std::string getBackgroundFile();

    // 0: a new screen resumes the saved game; 1: it starts a new game.
    static int nMode;
    // Background 1..7, from the record's "btheme" at creation.
    static int nTheme;

    HelloWorld();
    ~HelloWorld() override;
    void showStoreNotice();

    bool init() override;
    void onTouchesBegan(const std::vector<engine::Touch*>& touches) override;
    void onTouchesMoved(const std::vector<engine::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<engine::Touch*>& touches) override;
    void onTouchesCancelled(const std::vector<engine::Touch*>& touches) override;
    void onKeyReleased(int code) override;

    std::string getBlockImage(int index) const;
    void helpCallback(engine::Node* sender);
    void backCallback(engine::Node* sender);

    // Pieces.
    engine::RefPtr<layerDesign> DrawChipType(int type);
    layerDesign* DrawChip(int type);

    // Dragging and placement.
    bool CheckPossiblemoves(int row, int col, layerDesign* piece);
    void EmptycellList();
    void unDoHighLight();
    void changecellsprite();
    void setCurrentLayerScale(layerDesign* piece, float scale);

    // Lines and score.
    void CheckBreakingRowCol();
    void Changebreakcell(int kind);
    void scaledone(engine::Node* node);
    void EmptybreakcellList();
    void updateScore(int points);

    // Game over, pause, saved game.
    bool isgameover();
    int Findemptycol(int row, int col);
    int Findemptyrow(int row, int col);
    bool canMoves(int row, int col, layerDesign* piece);
    void delayShowPopup(float dt);
    void Showpopup(int mode);
    void Restartgame();
    void Backup();
    void restore();
    static int getCode(const std::string& name);

    // Leaving (background, or the program ends): the scores and the position
    // are stored as the pause stores them, with nothing else of the pause. A
    // finished game stores only its end (see finishGame).
    void saveOnLeaving();
    // Every game screen in the scene stack saves, the running one or not.
    static void saveAllOnLeaving();

    // For the bot, tests and benchmarks: the board as the rules see it, and
    // where its cell pictures are.
    game::Grid gridState() const;
    const game::BoardGeometry& boardGeometry() const { return m_geometry; }
    std::optional<game::CellPos> targetPosition(layerDesign* piece) const;

    std::vector<std::vector<engine::RefPtr<CellDetail>>> boardRows;
    std::vector<engine::RefPtr<layerDesign>> trayPieces;
    // Non-owning: the board owns its cells for the screen's whole life.
    std::vector<CellDetail*> targetCells;
    std::vector<CellDetail*> litCells;
    std::vector<CellDetail*> breakCells;
    engine::WeakRef<engine::BMLabel> scoreLabel, bestLabel, xpLabel;
    engine::WeakRef<layerDesign> selectedPiece;
    int nSelectedIndex = 0;
    float fDragStartX = 0.f, fDragStartY = 0.f;
    bool bDragging = false;
    gameData* record = nullptr;
    bool bTrayEntered = false;
    int nPieceCounter = 0;
    int nBoardCols = game::kBoardSize, nBoardRows = game::kBoardSize;
    int nBlockSet = 1;
    float fBubbleX = 0.f, fBubbleY = 0.f;

private:
    // The scheduler key of the delayed game-over overlay.
    static constexpr const char* kPopupKey = "delayShowPopup";

    void touchEnded(const std::vector<engine::Touch*>& touches);
    void storeScores();
    void openDialog(engine::RefPtr<GraphicsBase> dialog);
    void setCellPicture(CellDetail* cell, const std::string& file);
    // A finished game is never resumed: the saved game is cleared and the
    // stored session score is 0, in one write; best score and XP are kept.
    void finishGame();

    game::BoardGeometry m_geometry;
    // A release that breaks lines scores several times; its score writes are
    // made once, when the release has been handled (each store write is a
    // committed transaction).
    bool m_deferScoreWrites = false;
    bool m_scoreWritePending = false;
    bool m_gameFinished = false;
};
