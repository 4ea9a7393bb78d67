// Breaking full lines and scoring: full rows first, then the columns still
// full once those rows are empty; each broken line's blocks fly off screen as
// loose pictures while the board under them is already empty.
#include <cstdio>

#include "data/game_data.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/random.h"
#include "engine/user_default.h"
#include "game/hello_world.h"
#include "game/saved_game.h"

namespace {

// Points for each broken line, on top of the one point per block for placing the piece: two rows
// broken at once give 20.
constexpr int kLinePoints = 10;
constexpr uint8_t kFlyingOpacity = 180;
constexpr int kBubbleRise = 20;
constexpr int kCountSteps = 10;

// Where the first block handled (the row's rightmost, the column's bottom one)
// flies; the others follow 75 units apart, so the line keeps its shape.
struct FlyStart {
    float x, y;
};
// Indexed by the kind passed to Changebreakcell: 0 and 1 are for rows, 2 and 3 for columns. A row
// uses only x and a column only y; the other coordinate is taken from each block.
constexpr FlyStart kFlyStart[4] = {{1600.f, 0.f}, {-80.f, 0.f}, {0.f, -1300.f}, {0.f, 1400.f}};

}  // namespace

// Works on a snapshot of the board that is cleared along with each broken line. When one piece
// completes a row and a column together, the row breaks first, the crossing cell becomes empty,
// and the column stays and scores nothing.
void HelloWorld::CheckBreakingRowCol() {
    game::Grid grid = gridState();

    for (int i = 0; i < nBoardRows; ++i) {
        EmptybreakcellList();
        const int run = game::occupiedRunInRow(grid, i);
        for (int j = 0; j < run; ++j) breakCells.push_back(boardRows[i][j].get());
        if (static_cast<int>(breakCells.size()) != nBoardRows) continue;

        // The bubble position has to be set before updateScore, which shows the bubble there.
        fBubbleX = static_cast<float>(nWidth / 2);
        if (auto* sprite = breakCells[i]->blockSprite.get())
            fBubbleY = static_cast<float>(nHeight) - sprite->position().y - game::kCellPitch;
        updateScore(kLinePoints);
        Changebreakcell(static_cast<int>(engine::Director::get().random().next() & 1u));
        // Changebreakcell empties the real cells but not this snapshot, so the column pass would
        // still see the row as full without this.
        for (int j = 0; j < nBoardCols; ++j) grid.set(i, j, false);
    }
    // A last row that was not full leaves its cells in the list, and the column loop adds to the
    // list before it clears it.
    EmptybreakcellList();

    for (int j = 0; j < nBoardCols; ++j) {
        const int run = game::occupiedRunInColumn(grid, j);
        for (int i = 0; i < run; ++i) breakCells.push_back(boardRows[i][j].get());
        if (static_cast<int>(breakCells.size()) == nBoardCols) {
            if (auto* sprite = breakCells.back()->blockSprite.get())
                fBubbleX = sprite->position().x - game::kCellPitch;
            fBubbleY = static_cast<float>(nHeight / 2);
            updateScore(kLinePoints);
            int kind = 0;
            // Draws 0 to 3 again until the number is 2 or 3, the two column directions.
            do {
                kind = static_cast<int>(engine::Director::get().random().next() & 3u);
            } while (kind < 2);
            Changebreakcell(kind);
            for (int i = 0; i < nBoardRows; ++i) grid.set(i, j, false);
        }
        EmptybreakcellList();
    }
}

// Empties the cells in breakCells and sends a loose copy of each block away, starting from the end
// of the list. For kind 0 the rightmost block flies to x 1600, the next to 1525, and so on. A kind
// outside 0 to 3 changes nothing.
void HelloWorld::Changebreakcell(int kind) {
    if (kind < 0 || kind > 3) return;
    float tx = kFlyStart[kind].x;
    float ty = kFlyStart[kind].y;
    const bool row = kind < 2;

    for (auto it = breakCells.rbegin(); it != breakCells.rend(); ++it) {
        CellDetail* cell = *it;
        cell->nState = 0;
        setCellPicture(cell, game::kEmptyCellImage);

        // The copy takes its picture from the cell's imageName, so that name may be reset only
        // after this call.
        auto* flying = addGraphics(10, 10, cell->imageName);
        if (auto* sprite = cell->blockSprite.get()) flying->setPosition(sprite->position());
        flying->setTag(game::tags::kFlyingBlock);
        cell->imageName = game::kEmptyCellImage;

        if (row)
            ty = static_cast<float>(static_cast<int>(flying->position().y));
        else
            tx = static_cast<float>(static_cast<int>(flying->position().x));
        flying->setOpacity(kFlyingOpacity);
        // The steps run one after another: 0.2 seconds of shrinking, 0.5 of flight, then scaledone
        // removes the picture from its parent.
        flying->runAction(engine::Sequence::create(
            {engine::ScaleTo::create(0.2f, 0.85f), engine::MoveTo::create(0.5f, {tx, ty}),
             engine::CallFuncN::create([this](engine::Node* n) { scaledone(n); })}));

        if (row)
            tx -= game::kCellPitch;
        else
            ty += game::kCellPitch;
    }
}

void HelloWorld::scaledone(engine::Node* node) {
    if (node) node->removeFromParent(true);
}

void HelloWorld::EmptybreakcellList() { breakCells.clear(); }

// Zero points refresh the label at once, without counting up or a bubble; Restartgame relies on
// this after it resets the session score.
void HelloWorld::updateScore(int points) {
    record->sessionscore += points;
    if (points != 0) {
        updateLabelText(scoreLabel.get(), record->sessionscore, kCountSteps);
        showMessageBubbleBM(fBubbleX, fBubbleY, std::to_string(points), fontSize(1.2), kBubbleRise);
    } else if (auto* label = scoreLabel.get()) {
        label->setString(std::to_string(record->sessionscore));
    }

    if (record->sessionscore > record->bestscore) {
        record->bestscore = record->sessionscore;
        if (auto* label = bestLabel.get()) label->setString(std::to_string(record->bestscore));
    }
    // Experience grows by three quarters of the points, so a line adds 7.5. The fraction is kept
    // in the record and rounded only in the label.
    record->xppoints += points * 0.75;
    if (m_deferScoreWrites)
        m_scoreWritePending = true;
    else
        storeScores();

    if (auto* label = xpLabel.get()) {
        char text[64];
        std::snprintf(text, sizeof text, "%.0f", record->xppoints);
        label->setString(text);
    }
}
