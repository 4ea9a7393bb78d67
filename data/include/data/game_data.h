// The player record: everything the program remembers about the player
// between runs. One instance per process, created and loaded from the
// user-default store by its first user, alive until the process ends.
// Screens read and change members directly and call save() to keep them.
#pragma once

#include <string>

#include "engine/ref.h"

class gameData : public engine::Ref {
public:
    static gameData* getData();
    ~gameData() override;

    void load();
    void save();
    void setBackup(const std::string& text);

    // Persisted members, named after their user-default keys.
    int bestscore = 0;
    int sessionscore = 0;
    double bonustime = 0.0;
    double wheelshow = 0.0;
    double rategametime = 0.0;
    bool soundeffect = true;
    bool music = true;
    bool sound = true;
    float musicvol = 0.5f;
    float effectvol = 0.5f;
    int bonusnoti = 1;
    double xppoints = 0.0;
    int bcolor = 1;
    int btheme = 1;
    float gamecount = 0.f;  // no key: carried in the server backup only
    std::string pid;
    std::string uid;
    std::string pwd;  // kept in the secret store, never in the plain one
    std::string pname;
    std::string devid;
    std::string name;
    std::string city;
    std::string country;
    std::string referralkey;
    std::string referraluid;
    int referralbonus = 0;
    int bonustype = 1;
    int perReferralBonus = 5;

    // Settings of the build.
    static bool bAdSupported;
    static int DownloadMarket;
    static const char* const gameName;
    static const char* const packageID;

    // Forgets the instance (tests only: the next getData() loads afresh).
    static void resetForTests();

private:
    gameData() = default;
    static engine::RefPtr<gameData> mydata;
};

// Sound flags, set by the record's load; nothing plays sound.
struct gameSound {
    static bool bMusic;
    static bool bSound;
    static bool bEffect;
};
