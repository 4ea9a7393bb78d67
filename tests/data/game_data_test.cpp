// The player record against a real store: defaults of a first run, what load
// copies, what save writes and leaves alone, the credential's own store, and a
// second process seeing the first one's record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "data/game_data.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/user_default.h"
#include "engine_fixture.h"

namespace {

class GameDataTest : public EngineFixture {
protected:
    void TearDown() override {
        gameData::resetForTests();
        EngineFixture::TearDown();
    }
    engine::UserDefault& store() { return engine::Director::get().userDefault(); }
};

TEST_F(GameDataTest, FirstRunHasTheDefaults) {
    gameSound::bMusic = gameSound::bSound = gameSound::bEffect = false;
    gameData* d = gameData::getData();
    EXPECT_EQ(d->bestscore, 0);
    EXPECT_EQ(d->sessionscore, 0);
    EXPECT_EQ(d->xppoints, 0.0);
    EXPECT_EQ(d->bcolor, 1);
    EXPECT_EQ(d->btheme, 1);
    EXPECT_EQ(d->bonusnoti, 1);
    EXPECT_EQ(d->bonustype, 1);
    EXPECT_EQ(d->perReferralBonus, 5);
    EXPECT_EQ(d->referralbonus, 0);
    EXPECT_EQ(d->name, "User");
    EXPECT_TRUE(d->pid.empty() && d->uid.empty() && d->pwd.empty() && d->devid.empty());
    EXPECT_TRUE(d->city.empty() && d->country.empty() && d->pname.empty());
    EXPECT_TRUE(gameSound::bMusic && gameSound::bSound && gameSound::bEffect);
    EXPECT_FLOAT_EQ(engine::Director::get().audio().musicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(engine::Director::get().audio().effectsVolume(), 0.5f);
}

TEST_F(GameDataTest, IsLoadedOnceAndShared) {
    gameData* first = gameData::getData();
    store().setInt("bestscore", 77);  // after the load: the record in memory is the truth
    EXPECT_EQ(gameData::getData(), first);
    EXPECT_EQ(first->bestscore, 0);
}

TEST_F(GameDataTest, SoundSettingsAreReadButNeverWritten) {
    store().setBool("sound", false);
    store().setFloat("musicvol", 0.25f);
    store().setString("referralkey", "ref-1");
    gameData* d = gameData::getData();
    EXPECT_FALSE(gameSound::bSound);
    EXPECT_FLOAT_EQ(engine::Director::get().audio().musicVolume(), 0.25f);

    d->sound = true;
    d->referralkey = "changed";
    d->save();
    EXPECT_FALSE(store().getBool("sound", true));
    EXPECT_FLOAT_EQ(store().getFloat("musicvol", 0.f), 0.25f);
    EXPECT_EQ(store().getString("referralkey"), "ref-1");
    for (const char* key : {"music", "soundeffect", "effectvol", "referraluid", "bonustype"})
        EXPECT_FALSE(store().hasKey(key)) << key;
}

TEST_F(GameDataTest, SaveWritesThePersistedMembers) {
    gameData* d = gameData::getData();
    d->bestscore = 120;
    d->xppoints = 12.75;
    d->city = "New York";
    d->referralbonus = 3;
    d->save();
    EXPECT_EQ(store().getInt("bestscore"), 120);
    EXPECT_DOUBLE_EQ(store().getDouble("xppoints"), 12.75);
    EXPECT_EQ(store().getString("city"), "New York");
    EXPECT_EQ(store().getString("name"), "User");  // an empty name was saved as "User"
    EXPECT_EQ(store().getInt("referralbonus"), 3);
}

TEST_F(GameDataTest, CredentialStaysOutOfThePlainStore) {
    gameData* d = gameData::getData();
    d->pwd = "s3cret";
    d->save();
    EXPECT_FALSE(store().hasKey("pwd"));
    EXPECT_EQ(engine::Director::get().secrets().get("pwd").value_or(""), "s3cret");
}

TEST_F(GameDataTest, PlainCredentialFromAnOlderBuildMovesToTheSecretStore) {
    store().setString("pwd", "legacy");
    gameData* d = gameData::getData();
    EXPECT_EQ(d->pwd, "legacy");
    EXPECT_FALSE(store().hasKey("pwd"));
    EXPECT_EQ(engine::Director::get().secrets().get("pwd").value_or(""), "legacy");
}

// The plain copy goes only once the secret store has the credential on disk:
// with its folder unusable (a file in the way) the secret store works in
// memory, so the plain copy must survive for the next run.
TEST_F(GameDataTest, PlainCredentialStaysUntilTheSecretStoreHoldsIt) {
    store().setString("pwd", "legacy");
    restartDirector();
    std::filesystem::remove_all(dataDir() / "secure");
    std::ofstream(dataDir() / "secure") << "not a folder";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        gameData::resetForTests();
        restartDirector();
        EXPECT_EQ(gameData::getData()->pwd, "legacy");
        EXPECT_EQ(store().getString("pwd"), "legacy");
    }
}

TEST_F(GameDataTest, NumberUnderPlainCredentialKeyLeavesTheSecretAlone) {
    engine::Director::get().secrets().set("pwd", "good");
    store().setInt("pwd", 1234);
    EXPECT_EQ(gameData::getData()->pwd, "good");
    EXPECT_EQ(engine::Director::get().secrets().get("pwd").value_or(""), "good");
}

TEST_F(GameDataTest, BackupIsStoredAsGiven) {
    gameData* d = gameData::getData();
    d->setBackup("{\"grid\":[]}");
    EXPECT_EQ(store().getString("backup"), "{\"grid\":[]}");
    d->setBackup("");
    EXPECT_TRUE(store().hasKey("backup"));
    EXPECT_EQ(store().getString("backup", "missing"), "");
}

TEST_F(GameDataTest, ANewProcessSeesTheSavedRecord) {
    gameData* d = gameData::getData();
    d->bestscore = 321;
    d->pwd = "pw";
    d->save();
    gameData::resetForTests();
    restartDirector();  // a second run on the same data folder
    gameData* again = gameData::getData();
    EXPECT_EQ(again->bestscore, 321);
    EXPECT_EQ(again->pwd, "pw");
}

}  // namespace
