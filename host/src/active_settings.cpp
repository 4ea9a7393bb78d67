// Loading the settings file of a data folder, and the settings of the running
// game (they follow the director's data folder).
#include "common/settings.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include <sys/stat.h>

#include "engine/director.h"
#include "engine/log.h"
#include "common/log_mask.h"

namespace host {
namespace {

// The file holds the service credential and the key strings: like ssh with
// its keys, say so when others may read it (once per file and process).
void warnIfOthersMayRead(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & (S_IRGRP | S_IROTH)) == 0) return;
    static std::mutex mutex;
    static std::set<std::string> warned;
    std::lock_guard lock(mutex);
    if (!warned.insert(path).second) return;
    engine::logDebug("settings: warning: %s is readable by others than its owner (mode %03o); it holds the "
                     "service credential: chmod 600 it",
                     host::escapeForLog(path).c_str(), static_cast<unsigned>(st.st_mode & 0777));
}

}  // namespace

Settings Settings::load(const std::string& dataDir) {
    Settings settings;
    if (!dataDir.empty()) {
        const std::string path = dataDir + "/" + kFileName;
        std::ifstream in(path, std::ios::binary);
        if (in) {
            warnIfOthersMayRead(path);
            std::ostringstream text;
            text << in.rdbuf();
            settings = parse(text.str());
            for (const auto& problem : settings.problems())
                engine::logDebug("settings: %s: %s", host::escapeForLog(path).c_str(), problem.c_str());
        }
    }
    settings.applyEnvironment([](const char* name) { return std::getenv(name); });
    return settings;
}

namespace {

std::mutex g_mutex;
std::optional<std::string> g_dataDir;  // the folder g_active belongs to
Settings g_active;

std::string currentDataDir() {
    return engine::Director::exists() ? engine::Director::get().config().dataDir : std::string();
}

}  // namespace

Settings activeSettings() {
    const std::string dataDir = currentDataDir();
    std::lock_guard lock(g_mutex);
    if (!g_dataDir || *g_dataDir != dataDir) {
        g_active = Settings::load(dataDir);
        g_dataDir = dataDir;
    }
    return g_active;
}

void setActiveSettings(Settings settings) {
    const std::string dataDir = currentDataDir();
    std::lock_guard lock(g_mutex);
    g_active = std::move(settings);
    g_dataDir = dataDir;
}

}  // namespace host
