// The best scores of one leaderboard (a game in one period), kept in order
// with counts: a member's rank, the top rows in order and the rows just
// ahead of a member, each in O(log n + rows). Knows nothing of devices,
// periods or the database: members are small integers the caller assigns.
//
// Order: higher score first; of equal scores the one reached first (lower
// `order`, taken from the change log entry, never from when it was applied).
// A member keeps the maximum of (score, -order) it was offered, so offering
// the same entries again or in another order leaves the same state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace service {

class RankIndex {
public:
    using Member = uint32_t;

    // Keys are kept in sorted blocks of about this many (small ones in tests).
    explicit RankIndex(size_t blockSize = 512);
    ~RankIndex();
    RankIndex(RankIndex&&) noexcept;
    RankIndex& operator=(RankIndex&&) noexcept;

    // True when the score became the member's best. A score that is not a
    // finite number is never kept (it would have no place in the order).
    bool offer(Member member, double scr, int64_t order);

    struct Score {
        Member member;
        double scr;
        int64_t order;
    };
    // Offers many at once; into an empty index, as fast as a load from the
    // database needs (one sort, no insert one by one).
    void offerAll(std::vector<Score> scores);

    // Member `from` turned out to be another number for `into`: its score
    // is offered to `into`, and `from` has none.
    void fold(Member from, Member into);

    std::optional<double> best(Member member) const;
    // 1 + the members with a strictly better score; none without a score.
    std::optional<int64_t> rank(Member member) const;
    size_t size() const;

    // Up to `count` members, best first; worst first when `ascending`.
    std::vector<Member> top(size_t count, bool ascending) const;
    // The `count` members with the next better scores than `member`'s, best
    // first; for a member without a score, the lowest `count` rows.
    std::vector<Member> ahead(Member member, size_t count) const;
    // The same with each member's score, as a list shows them.
    struct Scored {
        Member member;
        double scr;
    };
    std::vector<Scored> topScored(size_t count, bool ascending) const;
    std::vector<Scored> aheadScored(Member member, size_t count) const;

private:
    // The members with a strictly better score (all of them for one without a score).
    size_t better(Member member) const;
    struct Blocks;
    std::unique_ptr<Blocks> m_blocks;
};

}  // namespace service
