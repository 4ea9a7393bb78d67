// The coin store's exchange journal. An exchange is written to the player's
// store (one commit) before it is sent, under an id the service keeps, so a
// lost answer, a second tap or a killed process never applies it twice or
// not at all: it is sent again until an answer settles it, and the credits
// change in the same commit that clears it.
#pragma once

#include <optional>
#include <string>

#include <rapidjson/document.h>

namespace online {

struct PendingExchange {
    std::string xid;  // 32 hex digits
    int op = 0;       // 1 cash out (credits to coins), 2 cash in
    int coins = 0;    // 1 .. kMaxExchangeCoins
    std::string pid;  // the account it was made for ("" in an entry from before ids were kept)
};

constexpr int kMaxExchangeCoins = 1'000'000;

// The exchange waiting for its answer, if any. A damaged entry is logged and
// dropped (nothing was applied for it on this side).
std::optional<PendingExchange> pendingExchange();
// Journals a new exchange for the account `pid` with a fresh id; the caller
// sends it. It is always resent under that account: another account that
// logs in meanwhile would take it as a new exchange of its own.
PendingExchange beginExchange(const std::string& pid, int op, int coins);
// Applies the exchange's credits to the record and clears the journal, in one
// commit. Credits never go below 0.
void settleExchange(const PendingExchange& exchange, int conversionRate);
// The exchange settled last in this run: a second answer for it (a resend)
// is shown again by a store that did not hear the first, and applies nothing.
const std::optional<PendingExchange>& lastSettledExchange();
// Clears the journal without changing the credits (the service refused).
void dropExchange();

// Exchange requests sent in this run and not answered yet. A refusal names no
// exchange, so a new one starts only when none is out: every answer heard
// after that is for it. Counted by an observer of its own, which hears every
// answer whichever screens are open (every request ends in one answer).
void noteExchangeSent();
bool exchangeRequestsOut();

// "crd" of an answer as a balance: a whole number 0 .. INT_MAX written as
// text or as a JSON integer; anything else is no balance.
std::optional<int> balanceOf(const rapidjson::Value& answer);

// How a failed exchange answer ends the exchange: a refusal by the service
// settles it (nothing applied), a transport failure, a server error or a
// body that is not an answer keeps it for a resend.
bool isRefusal(const rapidjson::Value& answer);

}  // namespace online
