#include "rank_memory.h"

#include <stdexcept>

#include "periods.h"

namespace service {

RankMemory::RankMemory() = default;
RankMemory::~RankMemory() = default;

RankMemory::Load::Load() : m_game(std::make_unique<Game>()) {}
RankMemory::Load::~Load() = default;
RankMemory::Load::Load(Load&&) noexcept = default;

void RankMemory::Load::add(std::vector<BoardRow>& rows) {
    for (BoardRow& r : rows) {
        const RankIndex::Member m = member(*m_game, std::move(r.did));
        describe(m_game->devices[m], r.ver, std::move(r.name), std::move(r.city), std::move(r.cont),
                 std::move(r.publicId));
        m_scores.push_back({m, r.scr, r.order});
    }
}

bool RankMemory::Load::empty() const { return m_scores.empty() && !m_board; }

void RankMemory::Load::finish() {
    if (m_board) return;
    m_board.emplace();
    m_board->offerAll(std::move(m_scores));
    m_scores.clear();
}

bool RankMemory::has(const std::string& game, const std::string& period) const {
    const auto g = m_games.find(game);
    return g != m_games.end() && g->second.boards.count(period) > 0;
}

RankIndex::Member RankMemory::member(Game& game, std::string&& did) {
    const auto it = game.members.find(did);
    if (it != game.members.end()) return it->second;
    const auto m = static_cast<RankIndex::Member>(game.devices.size());
    game.devices.push_back(Device{.did = std::move(did)});
    game.members.emplace(game.devices.back().did, m);
    return m;
}

RankIndex::Member RankMemory::member(Game& game, const std::string& did) {
    const auto it = game.members.find(did);
    return it != game.members.end() ? it->second : member(game, std::string(did));
}

void RankMemory::describe(Device& device, int64_t ver, std::string&& name, std::string&& city, std::string&& cont,
                          std::string&& publicId) {
    if (ver <= device.ver) return;
    device.ver = ver;
    device.name = std::move(name);
    device.city = std::move(city);
    device.cont = std::move(cont);
    device.publicId = std::move(publicId);
}

void RankMemory::dropOlder(Game& game, const std::string& period) {
    if (period == "all") return;
    // Keys of one kind sort by date ("d2026-12-21", "w2026-W52").
    for (auto it = game.boards.begin(); it != game.boards.end();) {
        if (it->first[0] == period[0] && it->first < period) {
            it = game.boards.erase(it);
            --m_boards;
        } else {
            ++it;
        }
    }
}

void RankMemory::install(const std::string& gameKey, const std::string& period, Load load) {
    const auto found = m_games.find(gameKey);
    if (found == m_games.end()) {
        // The load's numbering becomes the game's: nothing to translate.
        load.finish();
        Game& game = m_games.emplace(gameKey, std::move(*load.m_game)).first->second;
        game.boards.emplace(period, std::move(*load.m_board));
        ++m_boards;
        return;
    }
    Game& game = found->second;
    dropOlder(game, period);
    // LiveRanks finishes a load only for a game the memory lacks, one load at a time.
    if (load.m_board) throw std::logic_error("a finished board installs only into a new game");
    std::vector<RankIndex::Member> to(load.m_game->devices.size());
    for (size_t i = 0; i < to.size(); ++i) {
        Device& d = load.m_game->devices[i];
        to[i] = member(game, std::move(d.did));
        describe(game.devices[to[i]], d.ver, std::move(d.name), std::move(d.city), std::move(d.cont),
                 std::move(d.publicId));
    }
    for (RankIndex::Score& s : load.m_scores) s.member = to[s.member];
    RankIndex board;
    board.offerAll(std::move(load.m_scores));
    const auto [it, added] = game.boards.insert_or_assign(period, std::move(board));
    if (added) ++m_boards;
}

void RankMemory::install(const std::string& game, const std::string& period, std::vector<BoardRow> rows) {
    Load load;
    load.add(rows);
    install(game, period, std::move(load));
}

void RankMemory::apply(const LogEntry& e) {
    const auto g = m_games.find(e.game);
    if (g == m_games.end()) return;
    Game& game = g->second;
    if (e.scr) {
        for (const std::string& period : periodsAt(e.at)) {
            const auto b = game.boards.find(period);
            if (b != game.boards.end()) b->second.offer(member(game, e.did), *e.scr, e.order);
        }
    }
    // Details matter only for devices some loaded board holds; a board loaded
    // later reads them from the device row.
    const auto known = game.members.find(e.did);
    if (known != game.members.end() && e.ver > game.devices[known->second].ver)
        describe(game.devices[known->second], e.ver, std::string(e.name), std::string(e.city), std::string(e.cont),
                 std::string(e.publicId));
}

void RankMemory::clear() {
    m_games.clear();
    m_boards = 0;
}

const RankIndex* RankMemory::board(const std::string& game, const std::string& period, const Game** owner) const {
    const auto g = m_games.find(game);
    if (g == m_games.end()) return nullptr;
    const auto b = g->second.boards.find(period);
    if (b == g->second.boards.end()) return nullptr;
    *owner = &g->second;
    return &b->second;
}

ScoreList RankMemory::list(const ListQuery& q) const {
    const Game* game = nullptr;
    const RankIndex* b = board(q.game, q.period, &game);
    ScoreList list;
    if (!b) return list;
    const auto m = game->members.find(q.did);
    if (m != game->members.end()) list.rank = b->rank(m->second);
    if (q.count <= 0) return list;
    const size_t count = static_cast<size_t>(q.count);
    // A device this instance has never seen has no score: it stands below everyone.
    constexpr RankIndex::Member kNobody = UINT32_MAX;
    const std::vector<RankIndex::Scored> members =
        q.ahead ? b->aheadScored(m != game->members.end() ? m->second : kNobody, count)
                : b->topScored(count, q.ascending);
    list.rows.reserve(members.size());
    for (const RankIndex::Scored& s : members) {
        const Device& d = game->devices[s.member];
        list.rows.push_back(ScoreRow{d.name, d.city, d.cont, d.publicId, s.scr});
    }
    return list;
}

std::optional<int64_t> RankMemory::rank(const std::string& game, const std::string& period,
                                        const std::string& did) const {
    const Game* owner = nullptr;
    const RankIndex* b = board(game, period, &owner);
    if (!b) return std::nullopt;
    const auto m = owner->members.find(did);
    if (m == owner->members.end()) return std::nullopt;
    return b->rank(m->second);
}

}  // namespace service
