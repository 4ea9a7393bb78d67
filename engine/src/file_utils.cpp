// Finding resource files through the search folders, then the resource root.
// Names come from the program itself, so nothing here guards against hostile
// paths; a missing file is simply an empty answer.
#include "engine/file_utils.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace engine {
namespace {

namespace fs = std::filesystem;

bool isThere(const fs::path& p) {
    std::error_code ec;  // an unreadable folder counts as missing, not as an error
    return fs::exists(p, ec);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

FileUtils::FileUtils(std::string resourceRoot) : m_root(std::move(resourceRoot)) {}

void FileUtils::setSearchPaths(std::vector<std::string> paths) {
    m_paths = std::move(paths);
    m_found.clear();
}

std::string FileUtils::fullPathFor(const std::string& file) const {
    if (file.empty()) return {};
    if (auto it = m_found.find(file); it != m_found.end()) return it->second;
    std::string found = search(file);
    // Only hits are remembered: a file that appears later is still found.
    if (!found.empty()) m_found.emplace(file, found);
    return found;
}

std::string FileUtils::search(const std::string& file) const {
    const fs::path name(file);
    if (name.is_absolute()) return isThere(name) ? file : std::string();

    const fs::path root(m_root);
    for (const auto& entry : m_paths) {
        // Empty means the root; an absolute folder is taken as it is (operator/
        // keeps the right side when it is absolute).
        const fs::path candidate = (entry.empty() ? root : root / entry) / name;
        if (isThere(candidate)) return candidate.string();
    }
    const fs::path last = root / name;
    return isThere(last) ? last.string() : std::string();
}

std::optional<std::string> FileUtils::readText(const std::string& file) const {
    const std::string path = fullPathFor(file);
    if (path.empty()) return std::nullopt;
    const std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) return std::nullopt;
    // Read to the end rather than trusting the size: the file may grow or be
    // a special file whose size reads as zero.
    std::string text;
    char buffer[1 << 16];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) text.append(buffer, n);
    if (std::ferror(f.get())) return std::nullopt;
    return text;
}

}  // namespace engine
