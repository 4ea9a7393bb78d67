// The rows of recent lists as answer text, per game, period, count and
// order, each with the version of the memory it was written at. The rows of
// a best-first or worst-first list are the same for every asker: asked again
// before anything changed, the text is copied, not written row by row again.
// Only the asker's rank is written around it. Bounded; any number of threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>

#include "service/store.h"

namespace service {

class ListCache {
public:
    struct Rows {
        uint64_t version = 0;  // 0: none kept
        std::shared_ptr<const std::string> json;
    };

    // Lists that depend on the asker (the rows just ahead of a device) are never kept.
    static bool keeps(const ListQuery& q) { return !q.ahead && q.count > 0; }

    Rows find(const ListQuery& q) const;
    void keep(const ListQuery& q, uint64_t version, std::shared_ptr<const std::string> json);

    // Past either, the cache starts afresh: a client asking every count and
    // order of many games costs the copies, not memory.
    static constexpr size_t kMaxLists = 256;
    static constexpr size_t kMaxBytes = 4 << 20;

private:
    using Key = std::tuple<std::string, std::string, int, bool>;
    using KeyView = std::tuple<std::string_view, std::string_view, int, bool>;
    struct Less {
        using is_transparent = void;
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            return KeyView(std::get<0>(a), std::get<1>(a), std::get<2>(a), std::get<3>(a)) <
                   KeyView(std::get<0>(b), std::get<1>(b), std::get<2>(b), std::get<3>(b));
        }
    };

    mutable std::mutex m_mutex;
    std::map<Key, Rows, Less> m_lists;
    size_t m_bytes = 0;
};

}  // namespace service
