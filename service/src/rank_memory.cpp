#include "rank_memory.h"

#include "periods.h"

namespace service {

bool RankMemory::has(const std::string& game, const std::string& period) const {
    const auto g = m_games.find(game);
    return g != m_games.end() && g->second.boards.count(period) > 0;
}

RankIndex::Member RankMemory::member(Game& game, const std::string& did) {
    const auto [it, added] = game.members.try_emplace(did, static_cast<RankIndex::Member>(game.devices.size()));
    if (added) game.devices.push_back(Device{.did = did});
    return it->second;
}

void RankMemory::describe(Device& device, int64_t ver, const std::string& name, const std::string& city,
                          const std::string& cont, const std::string& publicId) {
    if (ver <= device.ver) return;
    device.ver = ver;
    device.name = name;
    device.city = city;
    device.cont = cont;
    device.publicId = publicId;
}

void RankMemory::install(const std::string& gameKey, const std::string& period, std::vector<BoardRow> rows) {
    Game& game = m_games[gameKey];
    if (period != "all") {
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
    game.members.reserve(game.members.size() + rows.size());
    game.devices.reserve(game.devices.size() + rows.size());
    std::vector<RankIndex::Score> scores;
    scores.reserve(rows.size());
    for (BoardRow& r : rows) {
        const RankIndex::Member m = member(game, r.did);
        Device& d = game.devices[m];
        if (r.ver > d.ver) {
            d.ver = r.ver;
            d.name = std::move(r.name);
            d.city = std::move(r.city);
            d.cont = std::move(r.cont);
            d.publicId = std::move(r.publicId);
        }
        scores.push_back({m, r.scr, r.order});
    }
    RankIndex board;
    board.offerAll(std::move(scores));
    const auto [it, added] = game.boards.insert_or_assign(period, std::move(board));
    if (added) ++m_boards;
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
    if (known != game.members.end())
        describe(game.devices[known->second], e.ver, e.name, e.city, e.cont, e.publicId);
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

ScoreRow RankMemory::row(const Game& game, const RankIndex& board, RankIndex::Member m) {
    const Device& d = game.devices[m];
    return ScoreRow{d.name, d.city, d.cont, d.publicId, board.best(m).value_or(0)};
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
    const std::vector<RankIndex::Member> members =
        q.ahead ? b->ahead(m != game->members.end() ? m->second : kNobody, count) : b->top(count, q.ascending);
    list.rows.reserve(members.size());
    for (RankIndex::Member member : members) list.rows.push_back(row(*game, *b, member));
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
