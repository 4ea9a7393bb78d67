#include "rank_memory.h"

#include <algorithm>
#include <stdexcept>

#include "periods.h"

namespace service {

RankMemory::RankMemory() = default;
RankMemory::~RankMemory() = default;

RankMemory::Load::Load() : m_game(std::make_unique<Game>()) {}
RankMemory::Load::~Load() = default;
RankMemory::Load::Load(Load&&) noexcept = default;

void RankMemory::Load::reserve(size_t devices) {
    m_game->members.reserve(devices);
    m_game->devices.reserve(devices);
    m_scores.reserve(devices);
}

void RankMemory::Load::score(std::string_view did, double scr, int64_t order) {
    m_scores.push_back({member(*m_game, did), scr, order});
}

void RankMemory::Load::device(std::string_view did, int64_t ver, std::string_view name, std::string_view city,
                              std::string_view cont, std::string_view publicId) {
    RankMemory::describe(m_game->devices[member(*m_game, did)], ver, name, city, cont, publicId);
}

void RankMemory::Load::describe(std::string_view did, int64_t ver, std::string_view name, std::string_view city,
                                std::string_view cont, std::string_view publicId) {
    const RankIndex::Member m = m_game->find(did);
    if (m != MemberIndex::kNone) RankMemory::describe(m_game->devices[m], ver, name, city, cont, publicId);
}

void RankMemory::Load::add(std::vector<BoardRow>& rows) {
    for (const BoardRow& r : rows) {
        score(r.did, r.scr, r.order);
        describe(r.did, r.ver, r.name, r.city, r.cont, r.publicId);
    }
}

bool RankMemory::Load::empty() const { return m_scores.empty() && !m_board; }

void RankMemory::Load::finish() {
    if (m_board) return;
    m_board.emplace();
    m_board->offerAll(std::move(m_scores));
    m_scores = {};
}

bool RankMemory::has(const std::string& game, const std::string& period) const {
    const auto g = m_games.find(game);
    return g != m_games.end() && g->second.boards.count(period) > 0;
}

std::string_view RankMemory::Texts::add(std::string_view text) {
    constexpr size_t kBlock = 1 << 20;
    if (m_used + text.size() > m_size) {
        m_size = std::max(kBlock, text.size());
        m_blocks.push_back(std::make_unique<char[]>(m_size));
        m_used = 0;
    }
    char* at = m_blocks.back().get() + m_used;
    std::copy(text.begin(), text.end(), at);
    m_used += text.size();
    return {at, text.size()};
}

RankIndex::Member RankMemory::member(Game& game, std::string_view did) {
    const RankIndex::Member found = game.find(did);
    if (found != MemberIndex::kNone) return found;
    const auto m = static_cast<RankIndex::Member>(game.devices.size());
    game.devices.push_back(Device{.did = game.dids.add(did)});
    game.members.add(did, m);
    return m;
}

namespace {

void putLength(std::string& out, size_t n) {
    const auto v = static_cast<uint32_t>(n);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

std::string_view takeText(std::string_view& rest) {
    uint32_t n = 0;
    std::copy_n(rest.data(), sizeof n, reinterpret_cast<char*>(&n));
    const std::string_view text = rest.substr(sizeof n, n);
    rest.remove_prefix(sizeof n + n);
    return text;
}

}  // namespace

bool RankMemory::describe(Device& device, int64_t ver, std::string_view name, std::string_view city,
                          std::string_view cont, std::string_view publicId) {
    if (ver <= device.ver) return false;
    device.ver = ver;
    std::string shown;
    shown.reserve(3 * sizeof(uint32_t) + name.size() + city.size() + cont.size() + publicId.size());
    for (std::string_view text : {name, city, cont}) {
        putLength(shown, text.size());
        shown += text;
    }
    shown += publicId;
    if (shown == device.shown) return false;
    device.shown = std::move(shown);
    return true;
}

RankMemory::Shown RankMemory::unpack(const std::string& shown) {
    if (shown.empty()) return {};  // never described
    std::string_view rest = shown;
    Shown s;
    s.name = takeText(rest);
    s.city = takeText(rest);
    s.cont = takeText(rest);
    s.publicId = rest;
    return s;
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
        game.changed = ++m_clock;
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
        to[i] = member(game, d.did);
        Device& kept = game.devices[to[i]];
        if (d.ver > kept.ver) {
            kept.ver = d.ver;
            kept.shown = std::move(d.shown);
        }
    }
    for (RankIndex::Score& s : load.m_scores) s.member = to[s.member];
    RankIndex board;
    board.offerAll(std::move(load.m_scores));
    const auto [it, added] = game.boards.insert_or_assign(period, std::move(board));
    if (added) ++m_boards;
    game.changed = ++m_clock;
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
    bool changed = false;
    if (e.scr) {
        for (const std::string& period : periodsAt(e.at)) {
            const auto b = game.boards.find(period);
            if (b != game.boards.end()) changed |= b->second.offer(member(game, e.did), *e.scr, e.order);
        }
    }
    // Details matter only for devices some loaded board holds; a board loaded
    // later reads them from the device row.
    const RankIndex::Member known = game.find(e.did);
    if (known != MemberIndex::kNone && e.ver > game.devices[known].ver)
        changed |= describe(game.devices[known], e.ver, e.name, e.city, e.cont, e.publicId);
    if (changed) game.changed = ++m_clock;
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
    list.version = game->changed;
    const RankIndex::Member m = game->find(q.did);
    if (m != MemberIndex::kNone) list.rank = b->rank(m);
    if (q.count <= 0) return list;
    if (q.rowsAt == game->changed) {
        list.rowsAsHeld = true;
        return list;
    }
    const size_t count = static_cast<size_t>(q.count);
    // A device this instance has never seen has no score: it stands below everyone.
    constexpr RankIndex::Member kNobody = UINT32_MAX;
    const std::vector<RankIndex::Scored> members =
        q.ahead ? b->aheadScored(m != MemberIndex::kNone ? m : kNobody, count) : b->topScored(count, q.ascending);
    list.rows.reserve(members.size());
    for (const RankIndex::Scored& s : members) {
        const Shown d = unpack(game->devices[s.member].shown);
        list.rows.push_back(ScoreRow{std::string(d.name), std::string(d.city), std::string(d.cont),
                                     std::string(d.publicId), s.scr});
    }
    return list;
}

std::optional<int64_t> RankMemory::rank(const std::string& game, const std::string& period,
                                        const std::string& did) const {
    const Game* owner = nullptr;
    const RankIndex* b = board(game, period, &owner);
    if (!b) return std::nullopt;
    const RankIndex::Member m = owner->find(did);
    if (m == MemberIndex::kNone) return std::nullopt;
    return b->rank(m);
}

}  // namespace service
