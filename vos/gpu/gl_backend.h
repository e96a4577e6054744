// The OpenGL 3.3 core backend of the graphics device: draws into the GL context current on the calling thread.
#pragma once

#include <memory>
#include <string>

#include "vos/gpu/gpu_backend.h"

namespace vos::gpu {

// The contexts the backend draws on: desktop OpenGL 3.3 or later, of either profile (its GLSL 3.30 core shaders
// compile in both); OpenGL ES and older desktop versions draw nothing. Takes the context as libepoxy reads the
// driver's version (`version` is major * 10 + minor); empty when the context is taken, else what it is
// ("OpenGL 3.1", "OpenGL ES 3.2") for the refusal.
std::string RefusedGlContext(bool desktop, int version);

// Needs a current GL context of version 3.3 or later (core); null, with the reason logged, otherwise. `surface`
// (may be null) receives the presents.
std::unique_ptr<GpuBackend> CreateGlBackend(WindowSurface* surface);

}  // namespace vos::gpu
