// Every service answer the leaderboard screen hears, routed by its command.
// While bQuiet is set only "devkey" and the coin answers are handled; an
// answer for any other command is somebody else's and changes nothing.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "answer.h"
#include "clean_text.h"
#include "coin_exchange.h"
#include "common/base64.h"
#include "common/log_mask.h"
#include "data/game_data.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/notification_center.h"
#include "online/leaderboard_scene.h"

namespace {

// A list asks for 10 rows; a longer answer (a faulty or hostile service) is
// cut here rather than building a table of any size.
constexpr size_t kMaxRows = 100;
// The name, city and country boxes' lengths.
constexpr size_t kNameChars = 20;
constexpr size_t kPlaceChars = 16;

}  // namespace

void LeaderboardScene::requestResponse(const std::string& envelopeText) {
    engine::logDebug("response: %s", host::logExcerpt(envelopeText).c_str());
    const auto envelope = online::readEnvelope(envelopeText);
    if (envelope.data.empty()) {
        if (bQuiet) return;
        const bool list = envelope.command == "topscores" || envelope.command == "richest";
        if (list && m_listInFlight != -1) {
            if (auto* label = takeListTarget().message.get()) {
                label->setTextColor(kRed);
                label->setString("Error! unable to connect");
            }
            sendNextList();
        } else if (listMessageLabel) {
            showListMessage("Error! unable to connect", kRed);
        } else {
            showStatus("Error! unable to connect", kRed);
        }
        return;
    }
    const auto answer = online::parseObject(envelope.data);
    const bool success = online::isSuccess(answer);
    const std::string& command = envelope.command;

    if (command == "devkey") {
        onDevKey(answer, success);
    } else if (command == "topscores" || command == "richest") {
        if (!bQuiet) onList(answer, success);
    } else if (command == "backup" || command == "activate" || command == "restore" || command == "profile") {
        if (!bQuiet) onSubmitAnswer(command, answer, success);
    } else if (command == "coins" || command == "coinsupdate") {
        onCoins(command, answer, success);
    }
}

void LeaderboardScene::onDevKey(const rapidjson::Value& answer, bool success) {
    devKeyAnswered();
    gameData* record = gameData::getData();
    const std::string devid = online::text(answer, "devid");
    // A key of another shape (huge, control bytes) would be sent with every
    // later request: it is a failed answer.
    if (success && !online::isServiceId(devid)) success = false;
    if (!success) {
        if (bQuiet) {
            m_devKeyAwaited = false;
            stopListeningWhenIdle();
        } else if (listMessageLabel) {
            showListMessage("Error in registering app", kRed);
        } else {
            showStatus("Error in registering app", kRed);
        }
        return;
    }
    // The first key the device got signs its scores: a second answer (two
    // screens asked at once) does not replace it.
    if (record->devid.empty()) {
        record->devid = devid;
        record->save();
    }
    // The key signs the device's scores: the log shows only its start.
    engine::logDebug("devkey: %s... (%zu characters)", online::printable(record->devid.substr(0, 4)).c_str(),
                     record->devid.size());
    if (!bQuiet) {
        if (auto* b = postButton.get()) b->setEnabled(true);
        if (auto* b = backupButton.get()) b->setEnabled(true);
        return;
    }
    m_devKeyAwaited = false;
    stopListeningWhenIdle();
    // The first entry: the player appears on the lists from the first start.
    backupdata(gameData::gameName, record->devid, record->name, record->city, record->country,
               static_cast<float>(record->xppoints), "");
}

void LeaderboardScene::onList(const rapidjson::Value& answer, bool success) {
    const ListTab target = takeListTarget();
    fillList(target, answer, success);
    sendNextList();
}

void LeaderboardScene::fillList(const ListTab& target, const rapidjson::Value& answer, bool success) {
    auto message = [&](const std::string& text, engine::Color4 color) {
        if (auto* label = target.message.get()) {
            label->setTextColor(color);
            label->setString(text);
        }
    };
    if (!success) {
        message("Error! while retrieving list", kRed);
        return;
    }
    const std::string rank = online::text(answer, "rank");
    rows.clear();
    auto list = answer.FindMember("list");
    if (list != answer.MemberEnd() && list->value.IsArray()) {
        for (const auto& element : list->value.GetArray()) {
            if (rows.size() == kMaxRows) break;
            auto row = score::create();
            row->name = online::cleanMember(element, "name", kNameChars).value_or("");
            row->pid = online::text(element, "pid");
            row->city = online::cleanMember(element, "city", kPlaceChars).value_or("");
            row->country = online::cleanMember(element, "cont", kPlaceChars).value_or("");
            const std::string scr = online::text(element, "scr");
            float value = 0.f;
            auto [end, ec] = std::from_chars(scr.data(), scr.data() + scr.size(), value);
            // "nan", "inf" and the like are not a score either.
            const bool number = ec == std::errc() && end == scr.data() + scr.size() && std::isfinite(value);
            row->fScore = number ? value : 0.f;
            rows.push_back(std::move(row));
        }
    }
    if (auto* table = target.table.get()) {
        m_tableRows[table] = rows;
        table->reloadData();
    }
    if (!rank.empty())
        if (auto* label = target.rank.get()) label->setString("MY RANK: " + rank);
    message("", kInk);
}

void LeaderboardScene::onSubmitAnswer(const std::string& command, const rapidjson::Value& answer, bool success) {
    // Only answers to this screen's own requests: the background instance's
    // first entry and the profile dialog's read are theirs.
    if (!takeAnswer(command)) return;
    if (command == "profile") {
        if (!success) {
            showStatus("Error! while retrieving profile", kRed);
            return;
        }
        // Cut to the boxes' lengths; a member of the wrong type keeps the old value.
        gameData* record = gameData::getData();
        record->city = online::cleanMember(answer, "city", kPlaceChars).value_or(record->city);
        record->country = online::cleanMember(answer, "cont", kPlaceChars).value_or(record->country);
        record->name = online::cleanMember(answer, "name", kNameChars).value_or(record->name);
        record->save();
        if (auto* box = nameEdit.get()) box->setText(record->name);
        if (auto* box = cityEdit.get()) box->setText(record->city);
        if (auto* box = countryEdit.get()) box->setText(record->country);
        showStatus("Successfully fetched profile data!", kGreen);
        return;
    }
    if (!success) {
        showStatus("Error!", kRed);
        return;
    }
    const gameData* record = gameData::getData();
    if (command == "backup") {
        showStatus("Score updated Successfully!", kGreen);
        expectAnswer("activate");
        activateBackup(gameData::gameName, record->devid, record->pid);
    } else if (command == "activate") {
        showStatus("Score backedup Successfully!", kGreen);
    } else if (command == "restore") {
        const std::string backup = online::text(answer, "backup");
        if (online::isBase64(backup) && restoreData(base64::base64_decode(backup)))
            showStatus("Score restored Successfully!", kGreen);
        else
            showStatus("Error!", kRed);
    }
}

void LeaderboardScene::onCoins(const std::string& command, const rapidjson::Value& answer, bool success) {
    if (command == "coinsupdate") {
        onExchangeAnswer(answer, success);
        return;
    }
    if (!success) {
        if (!bQuiet) showStatus("Error! while retrieving coins", kRed);
        return;
    }
    const auto balance = online::balanceOf(answer);
    if (!balance) {
        showStatus("Error! while retrieving coins", kRed);
        return;
    }
    if (m_exchangeSeenSinceCoinsAsked) return;
    // What the cash-in check allows: the coins the account holds.
    nStoreCoins = *balance;
    refreshCoinLines();
    showStatus("Successfully fetched coins!", kGreen);
}

// Settles the journalled exchange from its answer, once: every instance that
// listens hears the answer, and the first one clears the journal.
void LeaderboardScene::onExchangeAnswer(const rapidjson::Value& answer, bool success) {
    const auto pending = online::pendingExchange();
    const std::string xid = online::text(answer, "xid");
    const auto balance = online::balanceOf(answer);
    // A service that keeps no ids answers without one; an answer naming
    // another exchange (a resend of one settled already) is not this one's.
    if (!pending || (!xid.empty() && xid != pending->xid)) {
        const auto& last = online::lastSettledExchange();
        if (success && balance && last && xid == last->xid) {
            showBalanceOf(*last, *balance);
            showStatus(last->op == 1 ? "Coins chashedout successfully!" : "Coins cashedin successfully!", kGreen);
            refreshCoinLines();
        }
        return;
    }
    bExchangeAwaited = false;
    // A success that names the exchange is proof it was applied: a balance
    // past what the store can show (over INT_MAX) does not leave it unsettled.
    const bool named = !xid.empty();
    if (success && (balance || named)) {
        online::settleExchange(*pending, conversionRate);
        if (balance) showBalanceOf(*pending, *balance);
        showStatus(pending->op == 1 ? "Coins chashedout successfully!" : "Coins cashedin successfully!", kGreen);
        refreshCoinLines();
        engine::Director::get().notifications().post("updateinventory",
                                                     std::to_string(std::lround(gameData::getData()->xppoints)));
    } else {
        // Refused: nothing happened on either side. Anything else (no answer,
        // a server error, a success without a balance) may have been applied:
        // the exchange stays journalled and is sent again.
        if (!success && online::isRefusal(answer)) online::dropExchange();
        showStatus("Error! while updating coins", kRed);
        refreshCoinLines();
    }
    stopListeningWhenIdle();
}

// The balance in an exchange's answer is its account's: a store logged in to
// another account keeps showing that one's.
void LeaderboardScene::showBalanceOf(const online::PendingExchange& exchange, int balance) {
    if (!exchange.pid.empty() && exchange.pid != gameData::getData()->pid) return;
    m_exchangeSeenSinceCoinsAsked = true;
    nStoreCoins = balance;
}
