// An instance's copy of the leaderboards: per game the devices it has seen
// (with the name, city, country and public id the lists show) and per game
// and period one RankIndex. Filled from the best-score table a board at a
// time and kept current by the change log's entries. Plain data, no locks:
// LiveRanks guards it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "member_index.h"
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

    // One board read from the database outside the memory (and its lock),
    // then installed at once: first every best score, then the details of
    // the devices that have one.
    class Load {
    public:
        Load();
        ~Load();
        Load(Load&&) noexcept;
        void reserve(size_t devices);  // a guess; saves rehashing a map of millions
        void score(std::string_view did, double scr, int64_t order);
        // A device of the game, with or without a score (yet).
        void device(std::string_view did, int64_t ver, std::string_view name, std::string_view city,
                    std::string_view cont, std::string_view publicId);
        // Ignored for a device without a score on this board.
        void describe(std::string_view did, int64_t ver, std::string_view name, std::string_view city,
                      std::string_view cont, std::string_view publicId);
        void add(std::vector<BoardRow>& rows);  // both at once
        bool empty() const;
        size_t size() const { return m_scores.size(); }
        // The devices scored so far, in the order first scored.
        template <typename F>
        void eachDevice(F&& f) const;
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
    // Texts that never move once added, in large blocks: the devices' ids,
    // which the members map views.
    class Texts {
    public:
        std::string_view add(std::string_view text);

    private:
        std::vector<std::unique_ptr<char[]>> m_blocks;
        size_t m_used = 0, m_size = 0;
    };
    struct Device {
        std::string_view did;  // in the game's Texts
        // Name, city, country and public id in one text (one allocation, not
        // four strings): each of the first three is preceded by its length.
        std::string shown;
        int64_t ver = -1;
    };
    struct Shown {
        std::string_view name, city, cont, publicId;
    };
    static Shown unpack(const std::string& shown);
    struct Game {
        MemberIndex members;  // by the devices' `did`
        std::vector<Device> devices;
        Texts dids;
        std::map<std::string, RankIndex> boards;  // by period key
        uint64_t changed = 0;  // the memory's clock at its last change that a list could show

        RankIndex::Member find(std::string_view did) const {
            return members.find(did, [this](uint32_t m) { return devices[m].did; });
        }
    };
    static RankIndex::Member member(Game& game, std::string_view did);
    // True when the shown details changed.
    static bool describe(Device& device, int64_t ver, std::string_view name, std::string_view city,
                         std::string_view cont, std::string_view publicId);
    void dropOlder(Game& game, const std::string& period);
    const RankIndex* board(const std::string& game, const std::string& period, const Game** owner) const;

    std::unordered_map<std::string, Game> m_games;
    size_t m_boards = 0;
    // Ticks at every change of a game; never goes back, not even at clear(),
    // so a list's version is never that of another state.
    uint64_t m_clock = 0;
};

template <typename F>
void RankMemory::Load::eachDevice(F&& f) const {
    for (const Device& d : m_game->devices) f(d.did);
}

}  // namespace service
