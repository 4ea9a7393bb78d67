/*
 * Keeps leaderboards as small numbers: within a game a device id gets a member number, its
 * position in `devices`, and the boards hold only such numbers. A Load gathers scores and details
 * under its own numbering; install either moves that numbering in as a new game or translates it
 * to the known game's. After that, apply offers log entries to the boards present, while list and
 * rank look up a device's number and ask the board. Changes that a list could show stamp the game
 * from m_clock, which lets list leave out rows the caller already holds.
 */
#include "rank_memory.h"

#include <algorithm>
#include <stdexcept>

#include "periods.h"

namespace service {

RankMemory::RankMemory() = default;
RankMemory::~RankMemory() = default;

namespace {

// The length goes in as four raw bytes in the machine's own order; takeText reads them back the
// same way, so the two must change together.
void putLength(std::string& out, size_t n) {
    const auto v = static_cast<uint32_t>(n);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Name, city and country each after its length, then the public id.
void pack(std::string& out, std::string_view name, std::string_view city, std::string_view cont,
          std::string_view publicId) {
    for (std::string_view text : {name, city, cont}) {
        putLength(out, text.size());
        out += text;
    }
    out += publicId;
}

// Cuts one text off the front of `rest`, which must begin with a length from putLength: for n = 3
// it returns bytes 4 to 6 and moves `rest` on by 7. The result is a view into the packed text, not
// a copy.
std::string_view takeText(std::string_view& rest) {
    uint32_t n = 0;
    // Copied bytewise because a length may start at any address, not just one aligned for
    // uint32_t.
    std::copy_n(rest.data(), sizeof n, reinterpret_cast<char*>(&n));
    const std::string_view text = rest.substr(sizeof n, n);
    rest.remove_prefix(sizeof n + n);
    return text;
}

uint32_t size32(std::string_view text) {
    if (text.size() > UINT32_MAX) throw std::length_error("a device's text is too long");
    return static_cast<uint32_t>(text.size());
}

}  // namespace

void RankMemory::Details::reserve(size_t rows) {
    m_rows.reserve(rows);
    m_texts.reserve(rows * 64);
}

// Rows keep offsets, not pointers, since m_texts may move as it grows. With did "d1", name "Ann",
// an empty city, cont "NL" and public id "p7", didSize is 2 and shownSize 7 + 4 + 6 + 2 = 19.
void RankMemory::Details::add(std::string_view did, int64_t ver, std::string_view name, std::string_view city,
                              std::string_view cont, std::string_view publicId) {
    const size_t at = m_texts.size();
    m_texts += did;
    pack(m_texts, name, city, cont, publicId);
    m_rows.push_back({at, size32(did), size32(std::string_view(m_texts).substr(at + did.size())), ver});
}

RankMemory::Load::Load(For into) : m_for(into), m_game(std::make_unique<Game>()) {}
RankMemory::Load::~Load() = default;
RankMemory::Load::Load(Load&&) noexcept = default;

void RankMemory::Load::reserve(size_t devices) {
    m_game->members.reserve(devices);
    m_game->devices.reserve(devices);
    m_scores.reserve(devices);
}

// Numbered as they come, indexed later in one go: a board's rows hold each device once.
void RankMemory::Load::score(std::string_view did, double scr, int64_t order) {
    if (m_board) throw std::logic_error("a score after the board was built");
    m_scores.push_back({m_game->add(did), scr, order});
}

// Takes in only the devices numbered since the last call, so describe can call it for every row.
// It reads the devices and writes the index, m_repeats and m_indexed; build must keep off these
// for the two to run side by side.
void RankMemory::Load::index() {
    Game& game = *m_game;
    const auto count = static_cast<uint32_t>(game.devices.size());
    if (m_indexed == count) return;
    game.members.addAll(
        m_indexed, count, [&game](uint32_t m) { return game.devices[m].did(); },
        [this](uint32_t m, uint32_t earlier) { m_repeats.emplace_back(m, earlier); });
    m_indexed = count;
}

void RankMemory::Load::describe(std::string_view did, int64_t ver, std::string_view name, std::string_view city,
                                std::string_view cont, std::string_view publicId) {
    index();
    const RankIndex::Member m = m_game->find(did);
    if (m != MemberIndex::kNone) RankMemory::describe(*m_game, m, ver, name, city, cont, publicId);
}

// Joins the whole batch in one lookup. show copies the texts it keeps, so `details` need not
// outlive the call.
void RankMemory::Load::describe(const Details& details) {
    Game& game = *m_game;
    if (m_indexed != game.devices.size()) throw std::logic_error("details before the scores were indexed");
    const std::string_view texts = details.m_texts;
    game.members.findAll(
        details.m_rows.size(),
        [&](size_t i) { return texts.substr(details.m_rows[i].at, details.m_rows[i].didSize); },
        [&game](uint32_t m) { return game.devices[m].did(); },
        [&](size_t i, uint32_t m) {
            if (m == MemberIndex::kNone) return;
            const Details::Row& r = details.m_rows[i];
            game.show(m, r.ver, texts.substr(r.at + r.didSize, r.shownSize));
        });
}

void RankMemory::Load::add(std::vector<BoardRow>& rows) {
    for (const BoardRow& r : rows) {
        // The score comes first: it gives the device its number, without which describe would
        // ignore the row.
        score(r.did, r.scr, r.order);
        describe(r.did, r.ver, r.name, r.city, r.cont, r.publicId);
    }
}

// build moves the scores into the board, so a load with a board counts as filled although m_scores
// is empty.
bool RankMemory::Load::empty() const { return m_scores.empty() && !m_board; }

// Does nothing for a known game, whose numbers differ from the load's: there the scores wait in
// m_scores until install has translated them.
void RankMemory::Load::build() {
    if (m_for != For::newGame || m_board) return;
    m_board.emplace();
    m_board->offerAll(std::move(m_scores));
    m_scores = {};
}

// A device scored again under another number (rows that repeat a device)
// counts for the number it was first given; the repeat stays a number
// without a score.
void RankMemory::Load::finish() {
    index();
    if (m_board) {
        for (const auto& [repeat, first] : m_repeats) m_board->fold(repeat, first);
    } else if (!m_repeats.empty()) {
        // Devices a, b, a are numbered 0, 1, 2 with the repeat (2, 0), so `to` becomes 0, 1, 0 and
        // the third score is offered for member 0, where the better one stays.
        std::vector<RankIndex::Member> to(m_game->devices.size());
        for (size_t m = 0; m < to.size(); ++m) to[m] = static_cast<RankIndex::Member>(m);
        for (const auto& [repeat, first] : m_repeats) to[repeat] = first;
        for (RankIndex::Score& s : m_scores) s.member = to[s.member];
    }
    // Emptied so that a second finish, as install runs on a load already finished, changes
    // nothing.
    m_repeats.clear();
    build();
}

bool RankMemory::has(const std::string& game, const std::string& period) const {
    const auto g = m_games.find(game);
    return g != m_games.end() && g->second.boards.count(period) > 0;
}

// Blocks double from a page to a few megabytes: a game of a few devices
// costs little, one of millions few blocks.
std::string_view RankMemory::Texts::add(std::string_view text) {
    constexpr size_t kFirst = 4096, kLargest = size_t{4} << 20;
    // A text never spans blocks: with 4090 of 4096 bytes used, one of 10 bytes starts a new block
    // of 8192 and the last 6 bytes stay unused. A text larger than the planned block gets one of
    // its own size.
    if (m_used + text.size() > m_size) {
        m_size = std::max(m_blocks.empty() ? kFirst : std::min(2 * m_size, kLargest), text.size());
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(m_size));
        m_used = 0;
    }
    char* at = m_blocks.back().get() + m_used;
    std::copy(text.begin(), text.end(), at);
    m_used += text.size();
    return {at, text.size()};
}

// The number is the position in `devices`, so entries must keep their places. Indexing is left to
// the caller: member does it at once, a Load later in index().
RankIndex::Member RankMemory::Game::add(std::string_view did) {
    if (devices.size() >= MemberIndex::kNone) throw std::length_error("too many devices in one game");
    const auto m = static_cast<RankIndex::Member>(devices.size());
    const std::string_view kept = dids.add(did);
    devices.push_back(Device{.didAt = kept.data(), .didSize = size32(kept)});
    return m;
}

// The first text goes with the others; a later one replaces it in `renamed`.
bool RankMemory::Game::show(RankIndex::Member m, int64_t ver, std::string_view text) {
    Device& d = devices[m];
    // A device starts at version -1, so version 0 is accepted; an equal or lower version changes
    // nothing.
    if (ver <= d.ver) return false;
    d.ver = ver;
    // The newer version is kept even if the text is the same, but a list would look no different,
    // so this reports no change.
    if (text == d.shown()) return false;
    std::string_view kept;
    if (!d.shownAt) {
        kept = shown.add(text);
    } else {
        std::string& own = renamed[m];
        // The map's strings stay in place when others are added, but assign may move this one's
        // characters, so the view is taken afterwards.
        own.assign(text);
        kept = own;
    }
    d.shownAt = kept.data();
    d.shownSize = size32(kept);
    return true;
}

RankIndex::Member RankMemory::member(Game& game, std::string_view did) {
    const RankIndex::Member found = game.find(did);
    if (found != MemberIndex::kNone) return found;
    const RankIndex::Member m = game.add(did);
    game.members.add(did, m);
    return m;
}

bool RankMemory::describe(Game& game, RankIndex::Member m, int64_t ver, std::string_view name, std::string_view city,
                          std::string_view cont, std::string_view publicId) {
    // Spares the packing when the details are not newer; show checks again for callers that bring
    // a packed text.
    if (ver <= game.devices[m].ver) return false;
    // Reused for its capacity; show copies the text, so the next call may overwrite it.
    thread_local std::string shown;
    shown.clear();
    pack(shown, name, city, cont, publicId);
    return game.show(m, ver, shown);
}

RankMemory::Shown RankMemory::unpack(std::string_view shown) {
    // Even empty details pack to 12 bytes of lengths, so they are not mistaken for this case,
    // where takeText would have nothing to read.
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
        // Installing "d2026-12-21" drops "d2026-12-20" but keeps "d2026-12-22", the "w" boards and
        // "all". The devices stay, since other boards use their numbers.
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
        if (load.m_for != Load::For::newGame) throw std::logic_error("a load for a known game installs into a new one");
        // Has to precede the moves below: it settles repeats and builds the board if that was not
        // done yet.
        load.finish();
        // The devices' pointers survive this move: the texts lie in heap blocks and map nodes that
        // change owner without changing address.
        Game& game = m_games.emplace(gameKey, std::move(*load.m_game)).first->second;
        game.boards.emplace(period, std::move(*load.m_board));
        game.changed = ++m_clock;
        ++m_boards;
        return;
    }
    Game& game = found->second;
    dropOlder(game, period);
    // LiveRanks builds a board ahead only for a game the memory lacks, one load at a time.
    if (load.m_board) throw std::logic_error("a finished board installs only into a new game");
    const auto& loaded = load.m_game->devices;
    std::vector<RankIndex::Member> to(loaded.size());
    for (size_t i = 0; i < to.size(); ++i) {
        // A device scored twice in the load has two numbers there but gets one here, as member
        // finds it by id; so m_repeats is not needed on this path.
        to[i] = member(game, loaded[i].did());
        if (loaded[i].shownAt) game.show(to[i], loaded[i].ver, loaded[i].shown());
    }
    for (RankIndex::Score& s : load.m_scores) s.member = to[s.member];
    RankIndex board;
    board.offerAll(std::move(load.m_scores));
    // A replaced board was counted before, so m_boards grows only for a new period.
    const auto [it, added] = game.boards.insert_or_assign(period, std::move(board));
    if (added) ++m_boards;
    game.changed = ++m_clock;
}

void RankMemory::install(const std::string& game, const std::string& period, std::vector<BoardRow> rows) {
    Load load(hasGame(game) ? Load::For::knownGame : Load::For::newGame);
    load.add(rows);
    install(game, period, std::move(load));
}

// An entry applied twice does no harm: a score that is no better and a version that is no newer
// change nothing, and the clock stands still.
void RankMemory::apply(const LogEntry& e) {
    const auto g = m_games.find(e.game);
    if (g == m_games.end()) return;
    Game& game = g->second;
    bool changed = false;
    if (e.scr) {
        for (const std::string& period : periodsAt(e.at)) {
            const auto b = game.boards.find(period);
            // member is called only once a board is found, so a device of no loaded board gets no
            // number.
            if (b != game.boards.end()) changed |= b->second.offer(member(game, e.did), *e.scr, e.order);
        }
    }
    // Details matter only for devices some loaded board holds; a board loaded
    // later reads them from the device row.
    const RankIndex::Member known = game.find(e.did);
    if (known != MemberIndex::kNone) changed |= describe(game, known, e.ver, e.name, e.city, e.cont, e.publicId);
    // One tick per entry, however many boards it touched. The stamp is the game's, so rows held
    // for its other boards count as outdated too.
    if (changed) game.changed = ++m_clock;
}

void RankMemory::clear() {
    m_games.clear();
    m_boards = 0;
}

// Returns null and leaves `owner` as it was when the game or the period is not loaded.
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
    // Version and rank are filled in by now, so a count of 0 asks for the rank alone.
    if (q.count <= 0) return list;
    if (q.rowsAt != 0 && q.rowsAt == game->changed) {  // 0: the caller holds none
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
        const Shown d = unpack(game->devices[s.member].shown());
        // Copied, because the views in `d` point into the game's own texts, which a later apply or
        // clear may overwrite or free.
        list.rows.push_back(ScoreRow{std::string(d.name), std::string(d.city), std::string(d.cont),
                                     std::string(d.publicId), s.scr});
    }
    return list;
}

// No value stands for three cases: the board is not loaded, the game does not know the device, or
// the device has no score on this board.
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
