// The keys in order live in blocks: sorted runs of a few hundred keys, with
// a Fenwick tree over the block sizes. A position is a binary search over
// the blocks' last keys, one inside the block and a prefix sum; an insert
// moves at most one block's tail. A load builds the blocks straight from a
// sorted array, which is what lets a board of millions load in a second.
#include "rank_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "big_array.h"

namespace service {
namespace {

struct Key {
    double scr;
    int64_t order;
    RankIndex::Member member;
};

// Best first; equal scores in the order they were reached.
bool before(const Key& a, const Key& b) {
    if (a.scr != b.scr) return a.scr > b.scr;
    if (a.order != b.order) return a.order < b.order;
    return a.member < b.member;
}

// Sorts before every key with this score: its position counts the strictly better ones.
Key firstWith(double scr) { return {scr, std::numeric_limits<int64_t>::min(), 0}; }

// Each member's best key. Members are the caller's small numbers, mostly
// dense (a board of millions numbers its devices 0, 1, 2, ...): those live
// in an array indexed by member, 16 bytes each and no hashing; members far
// past it (a small board of a large game) in a hash map.
class Bests {
public:
    struct Best {
        double scr = kNone;
        int64_t order = 0;
    };

    const Best* find(RankIndex::Member m) const {
        if (m < m_dense.size() && !std::isnan(m_dense[m].scr)) return &m_dense[m];
        if (m_sparse.empty()) return nullptr;
        const auto it = m_sparse.find(m);
        return it == m_sparse.end() ? nullptr : &it->second;
    }
    Best* find(RankIndex::Member m) { return const_cast<Best*>(std::as_const(*this).find(m)); }

    void remove(RankIndex::Member m) {
        if (m < m_dense.size() && !std::isnan(m_dense[m].scr)) {
            m_dense[m].scr = kNone;
            --m_inDense;
        } else {
            m_sparse.erase(m);
        }
    }

    // For a member find() does not know.
    void add(RankIndex::Member m, Best best) {
        // The array grows while it stays at least about half full.
        if (m >= m_dense.size() && static_cast<size_t>(m) < 2 * (m_inDense + 1) + kAlwaysDense)
            m_dense.resize(static_cast<size_t>(m) + 1);
        if (m < m_dense.size()) {
            m_dense[m] = best;
            ++m_inDense;
        } else {
            m_sparse.emplace(m, best);
        }
    }

    // Before the first add of `members` members numbered up to `highest`.
    void reserve(size_t members, RankIndex::Member highest) {
        if (static_cast<size_t>(highest) < 2 * members + kAlwaysDense) m_dense.resize(static_cast<size_t>(highest) + 1);
        else m_sparse.reserve(members);
    }

private:
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();  // scores are finite
    static constexpr size_t kAlwaysDense = 1024;
    BigArray<Best> m_dense;
    size_t m_inDense = 0;
    std::unordered_map<RankIndex::Member, Best> m_sparse;
};

// Sums of block sizes, 1-based inside.
class Fenwick {
public:
    void build(const std::vector<std::vector<Key>>& blocks) {
        m_blocks.assign(blocks.size() + 1, 0);
        for (size_t i = 1; i <= blocks.size(); ++i) {
            m_blocks[i] += static_cast<int64_t>(blocks[i - 1].size());
            const size_t parent = i + (i & (~i + 1));
            if (parent <= blocks.size()) m_blocks[parent] += m_blocks[i];
        }
    }
    void add(size_t block, int64_t delta) {
        for (size_t i = block + 1; i < m_blocks.size(); i += i & (~i + 1)) m_blocks[i] += delta;
    }
    // Keys in the blocks before `block`.
    size_t before(size_t block) const {
        int64_t sum = 0;
        for (size_t i = block; i > 0; i -= i & (~i + 1)) sum += m_blocks[i];
        return static_cast<size_t>(sum);
    }
    // The block holding position `pos`, and the keys before that block.
    std::pair<size_t, size_t> find(size_t pos) const {
        size_t at = 0, skipped = 0;
        size_t step = 1;
        while (step * 2 < m_blocks.size()) step *= 2;
        for (; step > 0; step /= 2) {
            const size_t next = at + step;
            if (next < m_blocks.size() && skipped + static_cast<size_t>(m_blocks[next]) <= pos) {
                at = next;
                skipped += static_cast<size_t>(m_blocks[next]);
            }
        }
        return {at, skipped};  // `at` blocks lie wholly before pos
    }

private:
    std::vector<int64_t> m_blocks;
};

}  // namespace

struct RankIndex::Blocks {
    size_t block = 512;  // keys a block is cut to; it splits past twice this
    std::vector<std::vector<Key>> blocks;  // each sorted and non-empty, in order
    std::vector<Key> lasts;                 // each block's last key, for the search
    Fenwick sizes;
    size_t total = 0;
    Bests bests;

    // The first block whose last key is not before k (the last block when k is after all).
    size_t blockFor(const Key& k) const {
        const auto it = std::partition_point(lasts.begin(), lasts.end(), [&](const Key& last) { return before(last, k); });
        return std::min(static_cast<size_t>(it - lasts.begin()), blocks.size() - 1);
    }

    void restructured() {
        lasts.clear();
        for (const auto& b : blocks) lasts.push_back(b.back());
        sizes.build(blocks);
    }

    void insert(const Key& k) {
        ++total;
        if (blocks.empty()) {
            blocks.push_back({k});
            restructured();
            return;
        }
        const size_t i = blockFor(k);
        auto& b = blocks[i];
        b.insert(std::lower_bound(b.begin(), b.end(), k, before), k);
        if (b.size() > 2 * block) {
            std::vector<Key> upper(b.begin() + static_cast<long>(block), b.end());
            b.resize(block);
            blocks.insert(blocks.begin() + static_cast<long>(i) + 1, std::move(upper));
            restructured();
            return;
        }
        lasts[i] = b.back();
        sizes.add(i, 1);
    }

    void erase(const Key& k) {
        const size_t i = blockFor(k);
        auto& b = blocks[i];
        const auto it = std::lower_bound(b.begin(), b.end(), k, before);
        if (it == b.end() || before(k, *it)) return;  // not there: nothing to do
        b.erase(it);
        --total;
        if (b.empty()) {
            blocks.erase(blocks.begin() + static_cast<long>(i));
            restructured();
            return;
        }
        lasts[i] = b.back();
        sizes.add(i, -1);
    }

    // The number of keys before k.
    size_t position(const Key& k) const {
        if (blocks.empty()) return 0;
        const size_t i = blockFor(k);
        const auto& b = blocks[i];
        return sizes.before(i) + static_cast<size_t>(std::lower_bound(b.begin(), b.end(), k, before) - b.begin());
    }

    // Members (with their scores) at positions [from, to), reversed when asked.
    template <typename Out, typename Take>
    std::vector<Out> range(size_t from, size_t to, bool reversed, Take take) const {
        std::vector<Out> out;
        if (from >= to) return out;
        out.reserve(to - from);
        auto [at, skipped] = sizes.find(from);
        size_t offset = from - skipped;
        while (out.size() < to - from) {
            out.push_back(take(blocks[at][offset]));
            if (++offset == blocks[at].size()) {
                ++at;
                offset = 0;
            }
        }
        if (reversed) std::reverse(out.begin(), out.end());
        return out;
    }
};

RankIndex::RankIndex(size_t blockSize) : m_blocks(std::make_unique<Blocks>()) { m_blocks->block = std::max<size_t>(1, blockSize); }
RankIndex::~RankIndex() = default;
RankIndex::RankIndex(RankIndex&&) noexcept = default;
RankIndex& RankIndex::operator=(RankIndex&&) noexcept = default;

bool RankIndex::offer(Member member, double scr, int64_t order) {
    if (!std::isfinite(scr)) return false;
    Bests::Best* kept = m_blocks->bests.find(member);
    if (kept) {
        if (scr < kept->scr || (scr == kept->scr && order >= kept->order)) return false;
        m_blocks->erase({kept->scr, kept->order, member});
        *kept = {scr, order};
    } else {
        m_blocks->bests.add(member, {scr, order});
    }
    m_blocks->insert({scr, order, member});
    return true;
}

void RankIndex::offerAll(std::vector<Score> scores) {
    Blocks& t = *m_blocks;
    if (t.total != 0) {
        for (const Score& s : scores) offer(s.member, s.scr, s.order);
        return;
    }
    // Empty: each member's best, sorted, cut into blocks.
    std::erase_if(scores, [](const Score& s) { return !std::isfinite(s.scr); });
    Member highest = 0;
    for (const Score& s : scores) highest = std::max(highest, s.member);
    t.bests.reserve(scores.size(), highest);
    size_t kept = 0;
    for (const Score& s : scores) {
        Bests::Best* best = t.bests.find(s.member);
        if (!best) {
            t.bests.add(s.member, {s.scr, s.order});
            ++kept;
        } else if (before({s.scr, s.order, s.member}, {best->scr, best->order, s.member})) {
            *best = {s.scr, s.order};
        }
    }
    // A member offered more than once: only the entry that is its best stays
    // (once: equal entries lie side by side once sorted).
    if (kept != scores.size()) std::erase_if(scores, [&](const Score& s) {
        const Bests::Best* best = t.bests.find(s.member);
        return !best || best->scr != s.scr || best->order != s.order;
    });
    const auto better = [](const Score& a, const Score& b) {
        return before({a.scr, a.order, a.member}, {b.scr, b.order, b.member});
    };
    std::sort(scores.begin(), scores.end(), better);
    if (kept != scores.size()) scores.erase(std::unique(scores.begin(), scores.end(), [](const Score& a, const Score& b) {
        return a.member == b.member;
    }), scores.end());
    t.blocks.reserve((scores.size() + t.block - 1) / t.block);
    for (size_t from = 0; from < scores.size(); from += t.block) {
        std::vector<Key>& b = t.blocks.emplace_back();
        const size_t to = std::min(scores.size(), from + t.block);
        b.reserve(to - from);
        for (size_t i = from; i < to; ++i) b.push_back({scores[i].scr, scores[i].order, scores[i].member});
    }
    t.total = scores.size();
    t.restructured();
}

void RankIndex::fold(Member from, Member into) {
    const Bests::Best* kept = m_blocks->bests.find(from);
    if (!kept || from == into) return;
    const Bests::Best best = *kept;
    m_blocks->erase({best.scr, best.order, from});
    m_blocks->bests.remove(from);
    offer(into, best.scr, best.order);
}

std::optional<double> RankIndex::best(Member member) const {
    const Bests::Best* best = m_blocks->bests.find(member);
    if (!best) return std::nullopt;
    return best->scr;
}

std::optional<int64_t> RankIndex::rank(Member member) const {
    const Bests::Best* best = m_blocks->bests.find(member);
    if (!best) return std::nullopt;
    return 1 + static_cast<int64_t>(m_blocks->position(firstWith(best->scr)));
}

size_t RankIndex::size() const { return m_blocks->total; }

namespace {
RankIndex::Member memberOf(const Key& k) { return k.member; }
RankIndex::Scored scoredOf(const Key& k) { return {k.member, k.scr}; }
}  // namespace

std::vector<RankIndex::Member> RankIndex::top(size_t count, bool ascending) const {
    const size_t n = size(), take = std::min(count, n);
    return ascending ? m_blocks->range<Member>(n - take, n, true, memberOf)
                     : m_blocks->range<Member>(0, take, false, memberOf);
}

std::vector<RankIndex::Scored> RankIndex::topScored(size_t count, bool ascending) const {
    const size_t n = size(), take = std::min(count, n);
    return ascending ? m_blocks->range<Scored>(n - take, n, true, scoredOf)
                     : m_blocks->range<Scored>(0, take, false, scoredOf);
}

size_t RankIndex::better(Member member) const {
    const Bests::Best* best = m_blocks->bests.find(member);
    return best ? m_blocks->position(firstWith(best->scr)) : size();
}

std::vector<RankIndex::Member> RankIndex::ahead(Member member, size_t count) const {
    const size_t b = better(member);
    return m_blocks->range<Member>(b - std::min(b, count), b, false, memberOf);
}

std::vector<RankIndex::Scored> RankIndex::aheadScored(Member member, size_t count) const {
    const size_t b = better(member);
    return m_blocks->range<Scored>(b - std::min(b, count), b, false, scoredOf);
}

}  // namespace service
