// libstdc++'s policy tree with subtree sizes (order_of_key, find_by_order)
// does the counting; a hash map finds a member's current key.
#include "rank_index.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace service {
namespace {

struct Key {
    double scr;
    int64_t order;
    RankIndex::Member member;
};

// Best first; equal scores in the order they were reached.
struct Before {
    bool operator()(const Key& a, const Key& b) const {
        if (a.scr != b.scr) return a.scr > b.scr;
        if (a.order != b.order) return a.order < b.order;
        return a.member < b.member;
    }
};

using OrderTree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, Before, __gnu_pbds::rb_tree_tag,
                                   __gnu_pbds::tree_order_statistics_node_update>;

// Sorts before every key with this score: its position counts the strictly better ones.
Key firstWith(double scr) { return {scr, std::numeric_limits<int64_t>::min(), 0}; }

}  // namespace

struct RankIndex::Tree {
    OrderTree tree;
    std::unordered_map<Member, Key> keys;

    std::vector<Member> range(size_t from, size_t to, bool reversed) const {
        std::vector<Member> out;
        if (from >= to) return out;
        out.reserve(to - from);
        if (!reversed) {
            for (auto it = tree.find_by_order(from); out.size() < to - from; ++it) out.push_back(it->member);
        } else {
            auto it = tree.find_by_order(to - 1);
            for (;;) {
                out.push_back(it->member);
                if (out.size() == to - from) break;
                --it;
            }
        }
        return out;
    }
};

RankIndex::RankIndex() : m_tree(std::make_unique<Tree>()) {}
RankIndex::~RankIndex() = default;
RankIndex::RankIndex(RankIndex&&) noexcept = default;
RankIndex& RankIndex::operator=(RankIndex&&) noexcept = default;

bool RankIndex::offer(Member member, double scr, int64_t order) {
    const Key key{scr, order, member};
    auto [it, inserted] = m_tree->keys.try_emplace(member, key);
    if (!inserted) {
        const Key& kept = it->second;
        if (scr < kept.scr || (scr == kept.scr && order >= kept.order)) return false;
        m_tree->tree.erase(kept);
        it->second = key;
    }
    m_tree->tree.insert(key);
    return true;
}

std::optional<double> RankIndex::best(Member member) const {
    const auto it = m_tree->keys.find(member);
    if (it == m_tree->keys.end()) return std::nullopt;
    return it->second.scr;
}

std::optional<int64_t> RankIndex::rank(Member member) const {
    const auto it = m_tree->keys.find(member);
    if (it == m_tree->keys.end()) return std::nullopt;
    return 1 + static_cast<int64_t>(m_tree->tree.order_of_key(firstWith(it->second.scr)));
}

size_t RankIndex::size() const { return m_tree->tree.size(); }

std::vector<RankIndex::Member> RankIndex::top(size_t count, bool ascending) const {
    const size_t n = size(), take = std::min(count, n);
    return ascending ? m_tree->range(n - take, n, true) : m_tree->range(0, take, false);
}

std::vector<RankIndex::Member> RankIndex::ahead(Member member, size_t count) const {
    const auto it = m_tree->keys.find(member);
    const size_t better = it == m_tree->keys.end() ? size() : m_tree->tree.order_of_key(firstWith(it->second.scr));
    return m_tree->range(better - std::min(better, count), better, false);
}

}  // namespace service
