// Starting the Java host for the launcher, or saying in one line why not.
#pragma once

#include <memory>
#include <string>

namespace desktop {

class HostHandle {
public:
    virtual ~HostHandle() = default;
};

// Null when --no-host was given or no JVM could be created (logged).
std::unique_ptr<HostHandle> startHost(bool noHost, const std::string& dataDir);

}  // namespace desktop
