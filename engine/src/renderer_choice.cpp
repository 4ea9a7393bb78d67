/*
 * Picks accelerated or software drawing: an exact, case-sensitive setting wins, and otherwise the
 * caller's GPU probe result decides. The probe looks for device nodes this process may both read
 * and write.
 */
#include "renderer_choice.h"

#include <unistd.h>

#include <filesystem>
#include <string_view>

namespace engine {

RendererKind chooseRenderer(const char* setting, bool gpuPresent) {
    const std::string_view s = setting != nullptr ? setting : "";
    if (s == "software") return RendererKind::Software;
    if (s == "accelerated") return RendererKind::Accelerated;
    return gpuPresent ? RendererKind::Accelerated : RendererKind::Software;
}

bool hasGpuDevice(const std::string& devRoot) {
#ifdef __linux__
    namespace fs = std::filesystem;
    const auto usable = [](const fs::path& p) { return ::access(p.c_str(), R_OK | W_OK) == 0; };
    const fs::path root(devRoot);
    // Mesa falls back to software when the node exists but may not be opened.
    for (const char* node : {"nvidiactl", "dxg"})
        if (usable(root / node)) return true;
    std::error_code ec;
    // The error_code overloads report a missing or unreadable dri directory through ec instead of
    // throwing, so such a machine ends at false, like one whose nodes cannot be opened.
    for (fs::directory_iterator it(root / "dri", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if ((name.starts_with("renderD") || name.starts_with("card")) && usable(it->path())) return true;
    }
    return false;
#else
    (void)devRoot;
    return true;
#endif
}

}  // namespace engine
