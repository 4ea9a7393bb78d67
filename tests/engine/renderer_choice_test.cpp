// Which renderer a window gets: the GRIDORA_RENDERER setting wins, otherwise
// a usable GPU device decides; and which device nodes count as a GPU.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer_choice.h"
#include "temp_dir.h"

namespace engine {
namespace {

TEST(RendererChoice, SettingWinsElseTheGpuDecides) {
    struct Case {
        const char* setting;
        bool gpu;
        RendererKind expected;
    };
    const Case cases[] = {
        {nullptr, true, RendererKind::Accelerated},     {nullptr, false, RendererKind::Software},
        {"", false, RendererKind::Software},            {"software", true, RendererKind::Software},
        {"accelerated", false, RendererKind::Accelerated}, {"opengl", true, RendererKind::Accelerated},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseRenderer(c.setting, c.gpu), c.expected)
            << (c.setting ? c.setting : "(none)") << (c.gpu ? " with a GPU" : " without a GPU");
}

#ifdef __linux__
TEST(RendererChoice, GpuDeviceNodes) {
    struct Case {
        std::vector<std::string> files;
        bool gpu;
    };
    const Case cases[] = {
        {{}, false},                                  // no /dev/dri at all: a container, Xvfb on a server
        {{"dri/by-path/pci-0000:00:02.0-render"}, false},  // a link folder, no node
        {{"dri/renderD128"}, true},
        {{"dri/card0"}, true},
        {{"nvidiactl"}, true},
        {{"dxg"}, true},  // WSL
        {{"null", "zero", "fb0"}, false},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        for (const auto& f : c.files) testsupport::writeFile(dir.path() / f, "");
        EXPECT_EQ(hasGpuDevice(dir.path().string()), c.gpu) << (c.files.empty() ? "(empty)" : c.files.front());
    }
}
#endif

}  // namespace
}  // namespace engine
