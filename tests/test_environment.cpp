// Linked into every test binary: the build's pictures and fonts, and no real
// display or sound device, whoever starts the binary (ctest or a developer by
// hand). A variable that is already set wins. Set here rather than through
// ctest, whose discovered tests keep only the first of several variables.
#include <cstdlib>

namespace {

const bool g_environmentSet = [] {
    ::setenv("GRIDORA_RESOURCES", GRIDORA_TEST_RESOURCES, 0);
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace
