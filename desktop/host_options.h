// The extra VM options of the launcher's Java host, shared by the launcher
// (which begins the VM) and the game module (which would otherwise make it).
#pragma once

#include <string>
#include <vector>

namespace desktop {

// Where the build packages the promotion pictures, under the resource root;
// the host's "cross_promotion" setting decides whether start-up finds them.
inline std::vector<std::string> hostJvmOptions(const std::string& resourceRoot) {
    return {"-Dgridora.promotion.dir=" + resourceRoot + "/promotion"};
}

}  // namespace desktop
