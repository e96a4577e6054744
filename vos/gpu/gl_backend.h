// The OpenGL 3.3 core backend of the graphics device: draws into the GL context current on the calling thread.
#pragma once

#include <memory>

#include "vos/gpu/gpu_backend.h"

namespace vos::gpu {

// Needs a current GL context of version 3.3 or later (core); null, with the reason logged, otherwise. `surface`
// (may be null) receives the presents.
std::unique_ptr<GpuBackend> CreateGlBackend(WindowSurface* surface);

}  // namespace vos::gpu
