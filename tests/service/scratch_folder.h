// A folder of a test's own under the system's temporary one, with the path of
// a SQLite file in it; removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "crypto.h"

namespace service::testing {

struct ScratchFolder {
    explicit ScratchFolder(const std::string& prefix)
        : path(std::filesystem::temp_directory_path() / (prefix + randomHex(6))) {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string db() const { return (path / "service.db").string(); }

    std::filesystem::path path;
};

}  // namespace service::testing
