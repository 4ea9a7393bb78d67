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
#include <utility>
#include <vector>

#include "big_array.h"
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

    // Devices' details read apart from their scores, in any order: a batch
    // of rows, joined to the scored devices by Load::describe.
    class Details {
    public:
        void reserve(size_t rows);
        void add(std::string_view did, int64_t ver, std::string_view name, std::string_view city,
                 std::string_view cont, std::string_view publicId);
        size_t size() const { return m_rows.size(); }

    private:
        friend class RankMemory;
        struct Row {
            size_t at;  // the device's id, then its shown text, in m_texts
            uint32_t didSize, shownSize;
            int64_t ver;
        };
        std::string m_texts;
        std::vector<Row> m_rows;
    };

    // One board read from the database outside the memory (and its lock),
    // then installed at once: first every best score, then the details of
    // the devices that have one. For a game the memory does not hold yet,
    // the load numbers the devices in the order they are scored, and they
    // become the game's.
    class Load {
    public:
        enum class For { newGame, knownGame };
        explicit Load(For into = For::newGame);
        ~Load();
        Load(Load&&) noexcept;
        void reserve(size_t devices);  // a guess; saves growing arrays of millions
        // A best score of the board, each device once (of a repeat, the better counts).
        void score(std::string_view did, double scr, int64_t order);
        // Ignored for a device without a score on this board.
        void describe(std::string_view did, int64_t ver, std::string_view name, std::string_view city,
                      std::string_view cont, std::string_view publicId);
        // Once index() ran.
        void describe(const Details& details);
        void add(std::vector<BoardRow>& rows);  // both at once
        bool empty() const;
        size_t size() const { return m_game->devices.size(); }
        // The devices scored so far, in the order first scored.
        template <typename F>
        void eachDevice(F&& f) const;
        // Once every score is in, two steps that touch apart parts of the
        // load, so one thread may run each at the same time: the devices'
        // index (which details need), and for a new game the board itself
        // (built here, outside the memory's lock, so installing it moves it in).
        void index();
        void build();
        // Both, and a device found scored twice counts once. Details may
        // follow; scores may not.
        void finish();

    private:
        friend class RankMemory;

        For m_for;
        std::unique_ptr<Game> m_game;
        std::vector<RankIndex::Score> m_scores;
        std::optional<RankIndex> m_board;
        uint32_t m_indexed = 0;  // devices below this are in the game's index
        // A device scored again under another number, and the number it has.
        std::vector<std::pair<RankIndex::Member, RankIndex::Member>> m_repeats;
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
    // Texts that never move once added, in large blocks.
    class Texts {
    public:
        std::string_view add(std::string_view text);

    private:
        std::vector<std::unique_ptr<char[]>> m_blocks;
        size_t m_used = 0, m_size = 0;
    };
    struct Device {
        // Both in the game's texts. The shown text is the name, city,
        // country and public id in one (one allocation, not four strings):
        // each of the first three is preceded by its length.
        const char* didAt = nullptr;
        const char* shownAt = nullptr;
        uint32_t didSize = 0, shownSize = 0;
        int64_t ver = -1;

        std::string_view did() const { return {didAt, didSize}; }
        std::string_view shown() const { return {shownAt, shownSize}; }
    };
    struct Shown {
        std::string_view name, city, cont, publicId;
    };
    static Shown unpack(std::string_view shown);
    struct Game {
        MemberIndex members;  // by the devices' `did`
        BigArray<Device> devices;
        Texts dids, shown;
        // Shown texts that replaced a device's first one: owned here, so a
        // renamed device leaves no dead text behind.
        std::unordered_map<RankIndex::Member, std::string> renamed;
        std::map<std::string, RankIndex> boards;  // by period key
        uint64_t changed = 0;  // the memory's clock at its last change that a list could show

        RankIndex::Member find(std::string_view did) const {
            return members.find(did, [this](uint32_t m) { return devices[m].did(); });
        }
        RankIndex::Member add(std::string_view did);  // a new device, not indexed
        bool show(RankIndex::Member m, int64_t ver, std::string_view shown);  // true when the text changed
    };
    static RankIndex::Member member(Game& game, std::string_view did);
    // True when the shown details changed.
    static bool describe(Game& game, RankIndex::Member m, int64_t ver, std::string_view name, std::string_view city,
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
    for (const Device& d : m_game->devices) f(d.did());
}

}  // namespace service
