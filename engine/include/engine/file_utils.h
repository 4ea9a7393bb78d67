// Finding files: a list of search folders tried in order, then the resource
// root itself. Relative folders are taken from the resource root.
#pragma once

#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

namespace engine {

class FileUtils {
public:
    explicit FileUtils(std::string resourceRoot);

    const std::string& resourceRoot() const { return m_root; }
    void setSearchPaths(std::vector<std::string> paths);  // replaces the list
    const std::vector<std::string>& searchPaths() const { return m_paths; }

    // Full path of the first existing match, or empty when none exists.
    // Found paths are remembered until the search paths change: labels and
    // pictures ask for the same few files all the time.
    std::string fullPathFor(const std::string& file) const;
    bool exists(const std::string& file) const { return !fullPathFor(file).empty(); }
    std::optional<std::string> readText(const std::string& file) const;

private:
    std::string search(const std::string& file) const;

    std::string m_root;
    std::vector<std::string> m_paths;
    mutable std::unordered_map<std::string, std::string> m_found;
};

}  // namespace engine
