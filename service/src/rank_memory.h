// An instance's copy of the leaderboards: per game the devices it has seen
// (with the name, city, country and public id the lists show) and per game
// and period one RankIndex. Filled from the best-score table a board at a
// time and kept current by the change log's entries. Plain data, no locks:
// LiveRanks guards it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rank_index.h"
#include "service/store.h"

namespace service {

// One change-log row: a score reached (or, without `scr`, new shown details).
struct LogEntry {
    int64_t order = 0;  // the log id: equal scores keep this order
    std::string game, did;
    int64_t ver = 0;  // the device's version: shown details apply only when newer
    std::optional<double> scr;
    int64_t at = 0;  // when it was posted; its periods follow from it
    std::string name, city, cont, publicId;
};

// One row of the best-score table with its device's details.
struct BoardRow {
    std::string did;
    double scr = 0;
    int64_t order = 0;
    int64_t ver = 0;
    std::string name, city, cont, publicId;
};

class RankMemory {
    struct Game;

public:
    RankMemory();
    ~RankMemory();

    // One board read from the database chunk by chunk, outside the memory
    // (and its lock), then installed at once.
    class Load {
    public:
        Load();
        ~Load();
        Load(Load&&) noexcept;
        void add(std::vector<BoardRow>& rows);  // takes the rows' texts
        bool empty() const;
        // Builds the board here, for a game the memory does not hold yet:
        // then installing it moves it in.
        void finish();

    private:
        friend class RankMemory;
        std::unique_ptr<Game> m_game;  // numbers its devices itself
        std::vector<RankIndex::Score> m_scores;
        std::optional<RankIndex> m_board;
    };

    bool empty() const { return m_boards == 0; }
    size_t boards() const { return m_boards; }
    bool has(const std::string& game, const std::string& period) const;
    bool hasGame(const std::string& game) const { return m_games.count(game) > 0; }
    // Replaces one board. A new day or week drops that game's older ones of
    // the same kind (asked again, they load again).
    void install(const std::string& game, const std::string& period, Load load);
    void install(const std::string& game, const std::string& period, std::vector<BoardRow> rows);
    // Offers the entry to every loaded board of its game and periods.
    void apply(const LogEntry& entry);
    void clear();

    // As Store::scoreList; the board must be loaded.
    ScoreList list(const ListQuery& query) const;
    std::optional<int64_t> rank(const std::string& game, const std::string& period, const std::string& did) const;

private:
    struct Device {
        std::string did, name, city, cont, publicId;
        int64_t ver = -1;
    };
    struct Game {
        // Keys view the devices' own `did`: a deque never moves its elements.
        std::unordered_map<std::string_view, RankIndex::Member> members;
        std::deque<Device> devices;
        std::map<std::string, RankIndex> boards;  // by period key
    };
    static RankIndex::Member member(Game& game, std::string&& did);
    static RankIndex::Member member(Game& game, const std::string& did);
    static void describe(Device& device, int64_t ver, std::string&& name, std::string&& city, std::string&& cont,
                         std::string&& publicId);
    void dropOlder(Game& game, const std::string& period);
    const RankIndex* board(const std::string& game, const std::string& period, const Game** owner) const;

    std::unordered_map<std::string, Game> m_games;
    size_t m_boards = 0;
};

}  // namespace service
