// Dragging: picking a tray piece up, following the finger with the landing
// cells lit, and on release placing the piece or sending it back, then the
// line check, the refill and the game-over check.
#include <array>
#include <span>
#include <utility>

#include "engine/director.h"
#include "game/hello_world.h"
#include "game/saved_game.h"

namespace {
using game::kTrayScale;
// Applied to the block sprites and not to the layer, which is dragged at scale 1, so the blocks
// keep their kCellPitch spacing and only look smaller.
constexpr float kDragBlockScale = 0.75f;
}  // namespace

// The first touch that hits a piece starts the drag and the rest are ignored, as are new touches
// until that drag ends.
void HelloWorld::onTouchesBegan(const std::vector<engine::Touch*>& touches) {
    if (bDragging || bDialogOpen) return;
    nSelectedIndex = 0;
    bDragging = false;
    // Pieces without a layer get no box, so a box index can differ from the tray index; slots maps
    // it back. If piece 0 has no layer, box 0 stands for piece 1 and slots[0] is 1.
    std::array<game::PieceBox, game::kMaxTrayPieces> boxes{};
    std::array<size_t, game::kMaxTrayPieces> slots{};
    size_t count = 0;
    for (size_t k = 0; k < trayPieces.size() && count < boxes.size(); ++k) {
        auto* layer = trayPieces[k]->pieceLayer.get();
        if (!layer) continue;
        const auto p = layer->position();
        const auto s = layer->contentSize();
        boxes[count] = {p.x, p.y, s.width, s.height};
        slots[count++] = k;
    }
    for (const engine::Touch* touch : touches) {
        const int tx = static_cast<int>(touch->location.x);
        const int ty = static_cast<int>(touch->location.y);
        const int hit = game::pickPiece(tx, ty, std::span(boxes.data(), count));
        if (hit < 0) continue;
        const size_t k = slots[static_cast<size_t>(hit)];
        layerDesign* piece = trayPieces[k].get();
        auto* layer = piece->pieceLayer.get();

        // A piece caught while the tray slides in: the slide would keep
        // pulling it away from the finger, and a return would end mid-way.
        if (layer->runningActionCount() > 0) {
            layer->stopAllActions();
            layer->setPosition(piece->trayHome);
        }
        // The return position comes from trayHome and not from the layer, so a rejected piece goes
        // back to its slot wherever it was caught.
        fDragStartX = piece->trayHome.x;
        fDragStartY = piece->trayHome.y;
        nSelectedIndex = static_cast<int>(k);
        selectedPiece = piece;
        bDragging = true;
        const auto lifted = game::dragLayerPosition(tx, ty, layer->contentSize().width);
        layer->setPosition(lifted.x, lifted.y);
        layer->setScale(1.0f);
        setCurrentLayerScale(piece, kDragBlockScale);
        return;
    }
}

void HelloWorld::onTouchesMoved(const std::vector<engine::Touch*>& touches) {
    layerDesign* piece = selectedPiece.get();
    if (!piece || !bDragging || bDialogOpen) return;
    auto* layer = piece->pieceLayer.get();
    if (!layer) return;
    const float w = layer->contentSize().width;
    for (const engine::Touch* touch : touches) {
        // Each touch overwrites the position set by the one before, so the last touch in the list
        // decides where the piece is.
        const auto at = game::dragLayerPosition(static_cast<int>(touch->location.x),
                                                static_cast<int>(touch->location.y), w);
        layer->setPosition(at.x, at.y);
    }

    const auto target = targetPosition(piece);
    if (target && CheckPossiblemoves(target->row, target->col, piece)) {
        // The old highlight must go before the new one is painted, or cells the piece has moved
        // off would stay lit. It is tracked in litCells because CheckPossiblemoves has already
        // replaced targetCells by now.
        unDoHighLight();
        for (auto it = targetCells.rbegin(); it != targetCells.rend(); ++it) {
            setCellPicture(*it, game::kLitCellImage);
            litCells.push_back(*it);
        }
    } else {
        unDoHighLight();
    }
}

void HelloWorld::onTouchesEnded(const std::vector<engine::Touch*>& touches) { touchEnded(touches); }

// A cancelled touch counts as a release, so it too can place the piece.
void HelloWorld::onTouchesCancelled(const std::vector<engine::Touch*>& touches) { touchEnded(touches); }

void HelloWorld::touchEnded(const std::vector<engine::Touch*>&) {
    layerDesign* piece = selectedPiece.get();
    if (!piece || !bDragging || bDialogOpen) return;
    // Placing a piece and breaking lines each call updateScore. While this flag is set those calls
    // only mark a write as pending, so a four-block piece that completes one row adds 4 and then
    // 10 but stores the scores once.
    m_deferScoreWrites = true;

    const auto target = targetPosition(piece);
    if (target && CheckPossiblemoves(target->row, target->col, piece)) {
        // The bubble rises from one cell above the first filled cell.
        if (auto* first = targetCells.empty() ? nullptr : targetCells.front()->blockSprite.get()) {
            fBubbleX = first->position().x;
            fBubbleY = static_cast<float>(nHeight) - first->position().y - game::kCellPitch;
        }
        // The order matters: the highlight is cleared before the cells are filled, or it would
        // paint the placed blocks empty again. The piece pointer must not be used after
        // changecellsprite, which drops both selectedPiece and the tray's entry.
        updateScore(piece->nBlocks);
        unDoHighLight();
        changecellsprite();
    } else {
        unDoHighLight();
        if (auto* layer = piece->pieceLayer.get()) {
            layer->setPosition(fDragStartX, fDragStartY);
            layer->setScale(kTrayScale);
        }
        setCurrentLayerScale(piece, 1.0f);
    }

    // Runs after the cells are filled and before the game-over check, since a broken line can make
    // room for a piece that did not fit.
    CheckBreakingRowCol();
    m_deferScoreWrites = false;
    if (std::exchange(m_scoreWritePending, false)) storeScores();

    // The tray is refilled only once its last piece is gone. Clearing bTrayEntered makes DrawChip
    // slide the new pieces in.
    if (trayPieces.empty()) {
        bTrayEntered = false;
        DrawChip(-1);
    }
    if (!trayPieces.empty() && isgameover())
        schedule(kPopupKey, [this](float dt) { delayShowPopup(dt); }, 1.0f);
    // After a rejected drop selectedPiece is still set, so this flag is what makes later moves and
    // releases do nothing.
    bDragging = false;
}

// Besides answering, this refills targetCells with the cells the check reports, which the
// highlight, the bubble position and changecellsprite then use. The pointers are borrowed from
// boardRows.
bool HelloWorld::CheckPossiblemoves(int row, int col, layerDesign* piece) {
    EmptycellList();
    const auto fit = game::checkPossibleMoves(gridState(), row, col, piece->shape);
    for (int n = 0; n < fit.count; ++n) targetCells.push_back(boardRows[fit.cells[n].row][fit.cells[n].col].get());
    return fit.fits;
}

void HelloWorld::EmptycellList() { targetCells.clear(); }

void HelloWorld::unDoHighLight() {
    while (!litCells.empty()) {
        setCellPicture(litCells.back(), game::kEmptyCellImage);
        litCells.pop_back();
    }
}

void HelloWorld::changecellsprite() {
    layerDesign* piece = selectedPiece.get();
    if (!piece) return;
    for (auto it = targetCells.rbegin(); it != targetCells.rend(); ++it) {
        (*it)->nState = 1;
        (*it)->imageName = piece->imageName;
        setCellPicture(*it, piece->imageName);
    }
    if (auto* layer = piece->pieceLayer.get()) layer->setVisible(false);
    selectedPiece.reset();
    // The other pieces keep their slots: the tray is not re-packed.
    if (nSelectedIndex >= 0 && nSelectedIndex < static_cast<int>(trayPieces.size()))
        trayPieces.erase(trayPieces.begin() + nSelectedIndex);
}

// Only cells with state 1 are scaled, as DrawChip gives no sprite to the gaps in a shape.
void HelloWorld::setCurrentLayerScale(layerDesign* piece, float scale) {
    for (auto& row : piece->cells)
        for (auto& cell : row)
            if (cell->nState == 1)
                if (auto* sprite = cell->blockSprite.get()) sprite->setScale(scale);
}
