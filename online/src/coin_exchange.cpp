// The exchange journal in the user-default store, under "coinexchange".
#include "coin_exchange.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <random>

#include "answer.h"
#include "clean_text.h"
#include "data/game_data.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/notification_center.h"
#include "engine/user_default.h"
#include "online/jsonx.h"

namespace online {
namespace {

constexpr const char* kKey = "coinexchange";

engine::UserDefault& store() { return engine::Director::get().userDefault(); }

// Lower case only, matching the digits freshId writes; an upper-case id counts as damage in
// pendingExchange.
bool isHexId(const std::string& s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Four random 32-bit words give eight digits each, 32 in all, the length isHexId demands. The low
// four bits come first, so 0x1234abcd is written "dcba4321".
std::string freshId() {
    std::random_device rd;
    static const char* digits = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {
        uint32_t word = rd();
        for (int k = 0; k < 8; ++k, word >>= 4) id += digits[word & 15];
    }
    return id;
}

// Held in memory only: it is empty after a restart until settleExchange fills it.
std::optional<PendingExchange>& settled() {
    static std::optional<PendingExchange> last;
    return last;
}

int& requestsOut() {
    static int count = 0;
    return count;
}

// The counting observer's identity.
const char kCounter = 0;

}  // namespace

// Call it before the request goes out, so that the observer is in place when the answer comes. The
// address of kCounter is the observer's key: if the current centre does not know it, the count
// belongs to an earlier director.
void noteExchangeSent() {
    auto& centre = engine::Director::get().notifications();
    if (!centre.isObserving(&kCounter, "httpresponse")) {
        requestsOut() = 0;  // a new director: nothing sent through the last one is awaited
        centre.addObserver(&kCounter, "httpresponse", [](const engine::NotificationCenter::Payload& payload) {
            // The test for > 0 keeps a stray answer from driving the count below zero.
            if (requestsOut() > 0 && payload && readEnvelope(*payload).command == "coinsupdate") --requestsOut();
        });
    }
    ++requestsOut();
}

bool exchangeRequestsOut() {
    // The count alone may be left over from an earlier director; it is reset only at the next
    // noteExchangeSent, so the observer is checked too.
    return requestsOut() > 0 && engine::Director::get().notifications().isObserving(&kCounter, "httpresponse");
}

const std::optional<PendingExchange>& lastSettledExchange() { return settled(); }

std::optional<PendingExchange> pendingExchange() {
    const auto text = store().getText(kKey);
    if (!text || text->empty()) return std::nullopt;
    const auto doc = parseObject(*text);
    PendingExchange x;
    x.xid = online::text(doc, "xid");
    const auto op = doc.FindMember("op");
    const auto coins = doc.FindMember("coins");
    if (op != doc.MemberEnd() && op->value.IsInt()) x.op = op->value.GetInt();
    if (coins != doc.MemberEnd() && coins->value.IsInt()) x.coins = coins->value.GetInt();
    x.pid = online::text(doc, "pid");
    // An empty pid passes only when the member is absent, which is how beginExchange writes an
    // exchange without an account; "pid": "" counts as damage.
    const bool account = x.pid.empty() ? doc.FindMember("pid") == doc.MemberEnd() : isServiceId(x.pid);
    // A missing or non-integer op or coins keeps its default 0 and fails its range here.
    if (isHexId(x.xid) && (x.op == 1 || x.op == 2) && x.coins >= 1 && x.coins <= kMaxExchangeCoins && account)
        return x;
    engine::logDebug("coin exchange: the journal entry is damaged, dropped: %s", printable(text->substr(0, 80)).c_str());
    store().remove(kKey);
    return std::nullopt;
}

// Overwrites whatever the journal holds, so check pendingExchange first. Coins are clamped, so
// send the values of the returned exchange, not the arguments.
PendingExchange beginExchange(const std::string& pid, int op, int coins) {
    PendingExchange x{freshId(), op, std::clamp(coins, 1, kMaxExchangeCoins), pid};
    JSONX entry;
    entry.add("xid", x.xid);
    entry.addInt("op", x.op);
    entry.addInt("coins", x.coins);
    if (!x.pid.empty()) entry.add("pid", x.pid);
    store().setString(kKey, entry.getJSON());
    return x;
}

void settleExchange(const PendingExchange& x, int conversionRate) {
    gameData* record = gameData::getData();
    // 2 coins at a rate of 500 make 1000 credits: op 1 takes them from xppoints, op 2 adds them.
    const double credits = static_cast<double>(x.coins) * conversionRate;
    const double xp = x.op == 1 ? record->xppoints - credits : record->xppoints + credits;
    record->xppoints = std::max(0.0, xp);
    // Must be opened before both writes: were they stored apart, a killed process could keep the
    // new credits with the journal still set, and the resend would apply them again.
    engine::UserDefault::Batch batch(store());
    store().setDouble("xppoints", record->xppoints);
    store().remove(kKey);
    settled() = x;
}

void dropExchange() { store().remove(kKey); }

std::optional<int> balanceOf(const rapidjson::Value& answer) {
    const auto it = answer.FindMember("crd");
    if (it == answer.MemberEnd()) return std::nullopt;
    if (it->value.IsInt()) {
        const int v = it->value.GetInt();
        return v >= 0 ? std::optional<int>(v) : std::nullopt;
    }
    if (!it->value.IsString()) return std::nullopt;
    const char* s = it->value.GetString();
    const char* end = s + it->value.GetStringLength();
    int v = 0;
    const auto [stop, ec] = std::from_chars(s, end, v);
    // The whole text must be the number: "12x" stops early, "" holds no digits, and 2147483648 is
    // out of range for int.
    if (ec != std::errc() || stop != end || v < 0) return std::nullopt;
    return v;
}

bool isRefusal(const rapidjson::Value& answer) {
    // The host's failure bodies carry "http": 0 for no answer, else the
    // status; an answer without it came from the service itself.
    const auto it = answer.FindMember("http");
    // Only the service's own words refuse: a body that is not one of its
    // answers (not JSON, no "status") may come after the exchange was applied.
    if (it == answer.MemberEnd()) return answer.IsObject() && answer.HasMember("status");
    if (!it->value.IsInt()) return false;
    const int status = it->value.GetInt();
    // 408 (timeout) and 429 (too many requests) do not decide the exchange, so it stays journalled
    // like one that got a 500; a 404 ends it.
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

}  // namespace online
