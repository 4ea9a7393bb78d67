// Every service answer the leaderboard screen hears, routed by its command.
// While bQuiet is set only "devkey" and the coin answers are handled; an
// answer for any other command is somebody else's and changes nothing.
#include <charconv>
#include <cstdio>

#include "answer.h"
#include "data/game_data.h"
#include "engine/log.h"
#include "common/base64.h"
#include "common/log_mask.h"
#include "online/leaderboard_scene.h"

namespace {

// A list asks for 10 rows; a longer answer (a faulty or hostile service) is
// cut here rather than building a table of any size.
constexpr size_t kMaxRows = 100;

int wholeNumber(const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

void LeaderboardScene::requestResponse(const std::string& envelopeText) {
    engine::logDebug("response: %s", online::printable(host::maskSecrets(envelopeText)).c_str());
    const auto envelope = online::readEnvelope(envelopeText);
    if (envelope.data.empty()) {
        if (bQuiet) return;
        if (listMessageLabel) showListMessage("Error! unable to connect", kRed);
        else showStatus("Error! unable to connect", kRed);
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
    if (!success) {
        if (bQuiet) {
            unsubscribe("httpresponse");
            unsubscribe("enabledisbalelead");
        } else if (listMessageLabel) {
            showListMessage("Error in registering app", kRed);
        } else {
            showStatus("Error in registering app", kRed);
        }
        return;
    }
    gameData* record = gameData::getData();
    record->devid = online::text(answer, "devid");
    // The key signs the device's scores: the log shows only its start.
    engine::logDebug("devkey: %s... (%zu characters)", online::printable(record->devid.substr(0, 4)).c_str(),
                     record->devid.size());
    record->save();
    if (!bQuiet) {
        if (auto* b = postButton.get()) b->setEnabled(true);
        if (auto* b = backupButton.get()) b->setEnabled(true);
        return;
    }
    unsubscribe("httpresponse");
    unsubscribe("enabledisbalelead");
    // The first entry: the player appears on the lists from the first start.
    backupdata(gameData::gameName, record->devid, record->name, record->city, record->country,
               static_cast<float>(record->xppoints), "");
}

void LeaderboardScene::onList(const rapidjson::Value& answer, bool success) {
    if (!success) {
        showListMessage("Error! while retrieving list", kRed);
        return;
    }
    const std::string rank = online::text(answer, "rank");
    rows.clear();
    auto list = answer.FindMember("list");
    if (list != answer.MemberEnd() && list->value.IsArray()) {
        for (const auto& element : list->value.GetArray()) {
            if (rows.size() == kMaxRows) break;
            auto row = score::create();
            row->name = online::text(element, "name");
            row->pid = online::text(element, "pid");
            row->city = online::text(element, "city");
            row->country = online::text(element, "cont");
            const std::string scr = online::text(element, "scr");
            float value = 0.f;
            auto [end, ec] = std::from_chars(scr.data(), scr.data() + scr.size(), value);
            row->fScore = ec == std::errc() && end == scr.data() + scr.size() ? value : 0.f;
            rows.push_back(std::move(row));
        }
    }
    if (auto* table = listTable.get()) {
        m_tableRows[table] = rows;
        table->reloadData();
    }
    if (!rank.empty())
        if (auto* label = rankLabel.get()) label->setString("MY RANK: " + rank);
    showListMessage("", kBlack);
}

void LeaderboardScene::onSubmitAnswer(const std::string& command, const rapidjson::Value& answer, bool success) {
    if (command == "profile") {
        if (!success) {
            showStatus("Error! while retrieving profile", kRed);
            return;
        }
        gameData* record = gameData::getData();
        record->city = online::text(answer, "city");
        record->country = online::text(answer, "cont");
        record->name = online::text(answer, "name");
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
        activateBackup(gameData::gameName, record->devid, record->pid);
    } else if (command == "activate") {
        showStatus("Score backedup Successfully!", kGreen);
    } else if (command == "restore") {
        restoreData(base64::base64_decode(online::text(answer, "backup")));
        showStatus("Score restored Successfully!", kGreen);
    }
}

void LeaderboardScene::onCoins(const std::string& command, const rapidjson::Value& answer, bool success) {
    if (command == "coins") {
        if (!success) {
            if (!bQuiet) showStatus("Error! while retrieving coins", kRed);
            return;
        }
        const std::string crd = online::text(answer, "crd");
        if (crd.empty()) {
            showStatus("Error! while retrieving coins", kRed);
            return;
        }
        // What the cash-in check allows: the coins the account holds.
        nStoreCoins = wholeNumber(crd);
        if (auto* label = totalCoinsLabel.get()) label->setString("Total Coins: " + crd);
        showStatus("Successfully fetched coins!", kGreen);
        return;
    }
    if (!success) {
        showStatus("Error! while updating coins", kRed);
        return;
    }
    if (nPendingAction == 1) showStatus("Coins chashedout successfully!", kGreen);
    else if (nPendingAction == 2) showStatus("Coins cashedin successfully!", kGreen);
    else showStatus(statusLabel ? statusLabel->string() : std::string(), kGreen);
    // The exchange moves credits as well as coins; applied once, by the store that sent it.
    if (!totalCoinsLabel || nCoinsInFlight == 0 || (nPendingAction != 1 && nPendingAction != 2)) return;
    gameData* record = gameData::getData();
    const double credits = static_cast<double>(nCoinsInFlight) * conversionRate;
    if (nPendingAction == 1) {
        record->xppoints -= credits;
        nStoreCoins += nCoinsInFlight;
    } else {
        record->xppoints += credits;
        nStoreCoins -= nCoinsInFlight;
    }
    nCoinsInFlight = 0;
    record->save();
    refreshCoinLines();
}
