// The combiner with a stand-in database: writes that queued while a write
// ran go out together; a batch that fails runs each of its writes alone, so
// one bad write fails alone; a second write for one device waits for the
// next batch; a device that does not exist is "not recorded" in a batch too.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "service/sql.h"
#include "write_combiner.h"

namespace service {
namespace {

// Runs alone whatever it is given; "bad" fails the statement it is in,
// "ghost" is a device that does not exist. The first write alone waits for
// open(), so that the others queue behind it.
class FakeDatabase {
public:
    WriteCombiner::Runner runner() {
        return {.batch = [this](const std::vector<const ScoreWrite*>& writes) {
                    std::vector<std::string> dids;
                    for (const ScoreWrite* w : writes) dids.push_back(w->did);
                    note(batches, dids);
                    std::vector<bool> recorded;
                    for (const ScoreWrite* w : writes) {
                        if (w->did == "bad") throw sql::Error("invalid byte sequence");
                        recorded.push_back(w->did != "ghost");
                    }
                    return recorded;
                },
                .one = [this](const ScoreWrite& w) {
                    if (note(alone, {w.did}) == 1) gate.get_future().wait();
                    if (w.did == "bad") throw sql::Error("invalid byte sequence");
                    return w.did != "ghost";
                }};
    }
    size_t calls() {
        std::lock_guard lock(mutex);
        return batches.size() + alone.size();
    }
    size_t note(std::vector<std::vector<std::string>>& list, std::vector<std::string> dids) {
        std::lock_guard lock(mutex);
        list.push_back(std::move(dids));
        return batches.size() + alone.size();
    }

    std::mutex mutex;
    std::promise<void> gate;
    std::vector<std::vector<std::string>> batches, alone;
};

struct Outcome {
    bool recorded = false;
    bool threw = false;
};

// Writes `first` alone, queues `rest` behind it (in this order), then lets
// the first through; returns each write's outcome.
std::vector<Outcome> writeQueued(WriteCombiner& combiner, FakeDatabase& db, const std::string& first,
                                 const std::vector<std::string>& rest) {
    std::vector<ScoreWrite> writes(rest.size() + 1);
    writes[0].did = first;
    for (size_t i = 0; i < rest.size(); ++i) writes[i + 1].did = rest[i];
    auto run = [&combiner](const ScoreWrite& w) {
        try {
            return Outcome{combiner.write(w), false};
        } catch (const sql::Error&) {
            return Outcome{false, true};
        }
    };
    std::vector<std::future<Outcome>> futures;
    futures.push_back(std::async(std::launch::async, run, std::cref(writes[0])));
    while (db.calls() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (size_t i = 1; i < writes.size(); ++i) {
        futures.push_back(std::async(std::launch::async, run, std::cref(writes[i])));
        while (combiner.waiting() != i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    db.gate.set_value();
    std::vector<Outcome> outcomes;
    for (auto& f : futures) outcomes.push_back(f.get());
    return outcomes;
}

TEST(WriteCombiner, OneBadWriteFailsAloneAndTheRestOfItsBatchIsRecorded) {
    FakeDatabase db;
    WriteCombiner combiner(db.runner(), 8, 1);
    const auto out = writeQueued(combiner, db, "a", {"b", "bad", "ghost", "d"});
    using Dids = std::vector<std::string>;
    ASSERT_EQ(db.batches, (std::vector<Dids>{{"b", "bad", "ghost", "d"}}));
    // The failed batch's writes, each alone (in whatever order their threads ran).
    std::vector<Dids> alone = db.alone;
    std::sort(alone.begin() + 1, alone.end());
    EXPECT_EQ(alone, (std::vector<Dids>{{"a"}, {"b"}, {"bad"}, {"d"}, {"ghost"}}));
    EXPECT_TRUE(out[0].recorded);
    EXPECT_TRUE(out[1].recorded);
    EXPECT_TRUE(out[2].threw);
    EXPECT_FALSE(out[3].recorded);
    EXPECT_FALSE(out[3].threw);
    EXPECT_TRUE(out[4].recorded);
}

TEST(WriteCombiner, ASecondWriteForADeviceWaitsForTheNextBatchAndBatchesAreCapped) {
    FakeDatabase db;
    WriteCombiner combiner(db.runner(), 3, 1);
    const auto out = writeQueued(combiner, db, "a", {"x", "y", "x", "ghost", "z", "w"});
    using Dids = std::vector<std::string>;
    EXPECT_EQ(db.batches, (std::vector<Dids>{{"x", "y", "ghost"}, {"x", "z", "w"}}));
    EXPECT_EQ(db.alone, (std::vector<Dids>{{"a"}}));
    for (size_t i : {0, 1, 2, 3, 5, 6}) EXPECT_TRUE(out[i].recorded) << i;
    EXPECT_FALSE(out[4].recorded);
    EXPECT_FALSE(out[4].threw);
}

}  // namespace
}  // namespace service
