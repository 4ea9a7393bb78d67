// Internal: which SDL renderer a window gets. Without a GPU the only OpenGL is
// a software rasteriser (Mesa's llvmpipe), which draws no faster than SDL's own
// software renderer and costs a large library, a JIT and a pool of threads to
// start; so a window is drawn in software unless a GPU device is usable.
#pragma once

#include <string>

namespace engine {

enum class RendererKind { Accelerated, Software };

// `setting` is GRIDORA_RENDERER ("software" or "accelerated"; anything else,
// or none, means automatic); `gpuPresent` what hasGpuDevice() found.
RendererKind chooseRenderer(const char* setting, bool gpuPresent);

// Whether `devRoot` (normally /dev) holds a GPU device this process may open:
// a DRM node (dri/renderD*, dri/card*), an NVIDIA control node or WSL's GPU.
// Off Linux a GPU is assumed.
bool hasGpuDevice(const std::string& devRoot = "/dev");

}  // namespace engine
