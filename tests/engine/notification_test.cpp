// The notification centre's delivery rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/notification_center.h"

using engine::NotificationCenter;

namespace {

TEST(NotificationCenter, DeliversInOrderOfSubscriptionOnceEach) {
    NotificationCenter nc;
    std::vector<std::string> log;
    // Only the addresses matter: they identify the observers, and the values are never read.
    int a = 0, b = 0, c = 0;
    nc.addObserver(&b, "score", [&](const auto& p) { log.push_back("b:" + p.value_or("-")); });
    nc.addObserver(&a, "score", [&](const auto& p) { log.push_back("a:" + p.value_or("-")); });
    // The same observer and name a second time is ignored and the first callback stays, hence a
    // count of 3 and no "duplicate" in the log.
    nc.addObserver(&b, "score", [&](const auto&) { log.push_back("duplicate"); });
    nc.addObserver(&c, "other", [&](const auto&) { log.push_back("c"); });
    EXPECT_EQ(nc.observerCount(), 3u);
    nc.post("score", "12");
    // Without a payload the callback gets an empty optional, which value_or logs as "-".
    nc.post("score");
    nc.post("nobody");
    EXPECT_EQ(log, (std::vector<std::string>{"b:12", "a:12", "b:-", "a:-"}));

    nc.removeAllObservers(&b);
    EXPECT_FALSE(nc.isObserving(&b, "score"));
    EXPECT_TRUE(nc.isObserving(&a, "score"));
}

TEST(NotificationCenter, ObserversMayChangeTheListDuringAPost) {
    NotificationCenter nc;
    std::vector<std::string> log;
    int self = 0, later = 0, added = 0, last = 0;
    nc.addObserver(&self, "n", [&](const auto&) {
        log.push_back("self");
        // The callback goes on using its captures after this call, so the running function has to
        // outlive its own removal.
        nc.removeObserver(&self, "n");   // runs this once, never again
        nc.removeObserver(&later, "n");  // had not run yet: skipped
        // An observer added during a post first hears the next one, and it joins at the end, so
        // the second post logs "last" before "added".
        nc.addObserver(&added, "n", [&](const auto&) { log.push_back("added"); });
    });
    nc.addObserver(&later, "n", [&](const auto&) { log.push_back("later"); });
    nc.addObserver(&last, "n", [&](const auto&) { log.push_back("last"); });
    nc.post("n");
    EXPECT_EQ(log, (std::vector<std::string>{"self", "last"}));
    log.clear();
    nc.post("n");
    EXPECT_EQ(log, (std::vector<std::string>{"last", "added"}));
}

}  // namespace
