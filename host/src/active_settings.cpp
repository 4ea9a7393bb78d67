// Loading the settings file of a data folder, and the settings of the running
// game (they follow the director's data folder).
#include "host/settings.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "engine/director.h"
#include "engine/log.h"

namespace host {

Settings Settings::load(const std::string& dataDir) {
    Settings settings;
    if (!dataDir.empty()) {
        const std::string path = dataDir + "/" + kFileName;
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            settings = parse(text.str());
            for (const auto& problem : settings.problems())
                engine::logDebug("settings: %s: %s", path.c_str(), problem.c_str());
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
