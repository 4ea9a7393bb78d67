// Making pieces: shape and colour, the piece layer in its tray slot, and the
// slide-in of a freshly filled tray.
#include "engine/action.h"
#include "engine/director.h"
#include "engine/random.h"
#include "game/hello_world.h"
#include "game/saved_game.h"

using engine::RefPtr;

namespace {
using game::kTrayScale;
constexpr float kSlideTime = 0.2f;
}  // namespace

// Builds the piece's data only; DrawChip adds the layer and the sprites. A negative type asks for
// a random one.
RefPtr<layerDesign> HelloWorld::DrawChipType(int type) {
    auto piece = engine::makeRef<layerDesign>();
    piece->nBlocks = 0;
    piece->imageName = game::kEmptyCellImage;

    auto& random = engine::Director::get().random();
    if (type < 0) type = static_cast<int>(random.next() % game::kPieceTypes);
    // The variant is drawn even when the caller names the type, because for the small types the
    // number alone does not settle the shape.
    const int variant = game::isSmallType(type) ? static_cast<int>(random.next() % game::kSmallVariants) : 0;
    piece->shape = game::makePieceShape(type, variant);

    const auto& shape = piece->shape;
    piece->cells.reserve(static_cast<size_t>(shape.rows));
    for (int i = 0; i < shape.rows; ++i) {
        std::vector<RefPtr<CellDetail>> row;
        row.reserve(static_cast<size_t>(shape.cols));
        for (int j = 0; j < shape.cols; ++j) {
            auto cell = engine::makeRef<CellDetail>();
            cell->nState = shape.hasBlock(i, j) ? 1 : 0;
            cell->imageName = game::kEmptyCellImage;
            row.push_back(std::move(cell));
        }
        piece->cells.push_back(std::move(row));
    }

    piece->nType = type;
    piece->nAnchorCol = shape.anchorCol;
    piece->nAnchorRow = shape.anchorRow;
    // Colours follow the running piece counter, not chance, so pieces made one after another take
    // the colours in turn.
    piece->imageName = getBlockImage(game::colourOfPiece(nPieceCounter));
    ++nPieceCounter;
    // Reading the first row is valid because each catalogue shape has at least one.
    piece->nCols = static_cast<int>(piece->cells.front().size());
    piece->nRows = static_cast<int>(piece->cells.size());
    return piece;
}

// A type of zero or more adds just that piece. A negative type adds random pieces until the tray
// is full, and the result is the piece made by this call, not the last one added.
layerDesign* HelloWorld::DrawChip(int type) {
    auto piece = DrawChipType(type);
    piece->nBlocks = piece->shape.blocks;

    // The slot is the number of pieces already there, which is right only when the tray is filled
    // from empty: after a piece is placed the others keep their slots, so the count could name an
    // occupied one.
    const int slot = static_cast<int>(trayPieces.size());
    const float w = static_cast<float>(piece->nCols * game::kCellPitch);
    const float h = static_cast<float>(piece->nRows * game::kCellPitch);
    auto layer = engine::makeRef<GraphicsBase>();
    layer->initBase(w, h);
    const auto at = game::traySlotPosition(slot, piece->shape);
    layer->setPosition(at.x, at.y);
    // Stored before any slide moves the layer, so a piece caught on its way in still knows where
    // it belongs.
    piece->trayHome = {at.x, at.y};
    layer->setScale(kTrayScale);
    layer->setTag(game::tags::kFirstPiece + slot);
    piece->pieceLayer = layer.get();
    addChild(layer, static_cast<int>(childCount()) + 1);

    for (int i = 0; i < piece->nRows; ++i) {
        for (int j = 0; j < piece->nCols; ++j) {
            auto& cell = piece->cells[i][j];
            if (cell->nState != 1) continue;
            cell->blockSprite = layer->addGraphics(static_cast<float>(game::kCellPitch * j),
                                                   static_cast<float>(game::kCellPitch * i),
                                                   piece->imageName);
        }
    }

    // The raw pointer is taken before the move leaves the local reference empty; from then on the
    // tray holds the piece.
    layerDesign* made = piece.get();
    trayPieces.push_back(std::move(piece));

    if (type < 0) {
        // Each call adds one piece and calls itself for the next. The outer calls return here, so
        // only the call that fills the tray gets to the slide below and moves all the pieces
        // together.
        if (static_cast<int>(trayPieces.size()) < game::kMaxTrayPieces) {
            DrawChip(-1);
            return made;
        }
        if (!bTrayEntered) {
            bTrayEntered = true;
            // One and a half screen widths: a width of 720 starts the pieces at x 1080. Each keeps
            // its own height and slides back to the position read just before it was moved out.
            const auto enterX = static_cast<float>(nWidth + nWidth / 2);
            for (auto& p : trayPieces) {
                auto* l = p->pieceLayer.get();
                if (!l) continue;
                const auto home = l->position();
                l->setPosition(enterX, home.y);
                l->runAction(engine::MoveTo::create(kSlideTime, home));
            }
        }
    }
    return made;
}
