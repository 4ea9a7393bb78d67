// The one error type inside the generator. It carries a message meant for the
// person who edits the manifest; the public entry points turn it into a
// result value, so it never leaves the tool's library.
#pragma once

#include <stdexcept>
#include <string>

namespace assetgen {

class AssetError : public std::runtime_error {
public:
    explicit AssetError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace assetgen
