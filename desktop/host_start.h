// Starting the Java host for the launcher, or saying in one line why not.
#pragma once

#include <memory>
#include <string>

struct GridoraPrestartedVM;

namespace desktop {

class HostHandle {
public:
    virtual ~HostHandle() = default;
    // Waits for the start begun by beginHost and registers it; the first host
    // call does the same by itself. Main thread.
    virtual void finish() = 0;
};

// Null when --no-host was given (logged). Otherwise the VM is made on a thread
// of its own while the launcher goes on (or, given `prestarted`, the one the
// launcher is making is awaited there); when no JVM can be created, finishing
// logs why and every host call takes its fallback.
std::unique_ptr<HostHandle> beginHost(bool noHost, const std::string& dataDir,
                                      const GridoraPrestartedVM* prestarted = nullptr);

}  // namespace desktop
