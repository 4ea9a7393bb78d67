// The player record: loaded once from the user-default store by its first
// user, then the truth in memory; save() writes the persisted members back.
// The credential "pwd" lives in the secret store only.
#include "data/game_data.h"

#include <cstring>

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/user_default.h"

bool gameData::bAdSupported = true;
int gameData::DownloadMarket = 1;
const char* const gameData::gameName = "gridora";
const char* const gameData::packageID = "com.qn.gridora";
engine::RefPtr<gameData> gameData::mydata;

bool gameSound::bMusic = true;
bool gameSound::bSound = true;
bool gameSound::bEffect = true;

namespace {

// Texts are stored up to their first zero character.
std::string upToZero(const std::string& s) {
    return s.substr(0, std::strlen(s.c_str()));
}

}  // namespace

gameData* gameData::getData() {
    if (mydata) return mydata.get();
    mydata = engine::RefPtr<gameData>(new gameData());
    mydata->load();
    return mydata.get();
}

gameData::~gameData() = default;

void gameData::resetForTests() { mydata.reset(); }

void gameData::load() {
    auto& store = engine::Director::get().userDefault();
    auto& secrets = engine::Director::get().secrets();

    gamecount = 0.f;
    bestscore = store.getInt("bestscore", 0);
    sessionscore = store.getInt("sessionscore", 0);
    bonusnoti = store.getInt("bonusnoti", 1);
    bonustime = store.getDouble("bonustime", 0.0);
    rategametime = store.getDouble("rategametime", 0.0);
    wheelshow = store.getDouble("wheelshow", 0.0);
    xppoints = store.getDouble("xppoints", 0.0);
    bcolor = store.getInt("bcolor", 1);
    btheme = store.getInt("btheme", 1);
    soundeffect = store.getBool("soundeffect", true);
    music = store.getBool("music", true);
    sound = store.getBool("sound", true);
    musicvol = store.getFloat("musicvol", 0.5f);
    effectvol = store.getFloat("effectvol", 0.5f);
    pid = store.getString("pid");
    uid = store.getString("uid");
    // An older build kept the credential in the plain store: move it over,
    // and drop the plain copy only once the secret store holds it on disk
    // (until then the next run tries again). Only a text is a credential: a
    // number under "pwd" must not replace a good secret.
    if (const auto plain = store.getText("pwd")) {
        pwd = *plain;
        if (secrets.set("pwd", pwd)) store.remove("pwd");
    } else {
        pwd = secrets.get("pwd").value_or("");
    }
    pname = store.getString("pname");
    devid = store.getString("devid");
    name = store.getString("name");
    city = store.getString("city");
    country = store.getString("country");
    referralkey = store.getString("referralkey");
    referraluid = store.getString("referraluid");
    bonustype = store.getInt("bonustype", 1);
    referralbonus = store.getInt("referralbonus", 0);
    perReferralBonus = store.getInt("perReferralBonus", 5);

    if (name.empty()) name = "User";

    gameSound::bMusic = music;
    gameSound::bSound = sound;
    gameSound::bEffect = soundeffect;

    auto& audio = engine::Director::get().audio();
    audio.setMusicVolume(musicvol);
    audio.setEffectsVolume(effectvol);
}

void gameData::save() {
    auto& store = engine::Director::get().userDefault();
    store.setInt("bestscore", bestscore);
    store.setInt("sessionscore", sessionscore);
    store.setInt("bonusnoti", bonusnoti);
    store.setInt("bcolor", bcolor);
    store.setInt("btheme", btheme);
    store.setDouble("xppoints", xppoints);
    store.setDouble("bonustime", bonustime);
    store.setDouble("wheelshow", wheelshow);
    store.setDouble("rategametime", rategametime);
    store.setString("pid", upToZero(pid));
    store.setString("uid", upToZero(uid));
    engine::Director::get().secrets().set("pwd", upToZero(pwd));
    store.setString("devid", upToZero(devid));
    store.setString("name", upToZero(name));
    store.setString("city", upToZero(city));
    store.setString("country", upToZero(country));
    store.setString("pname", upToZero(pname));
    store.setInt("referralbonus", referralbonus);
}

void gameData::setBackup(const std::string& text) {
    engine::Director::get().userDefault().setString("backup", upToZero(text));
}
