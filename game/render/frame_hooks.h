// What the frame renderer draws of the layers above it: the world pass (core writes the world's batches), the UI
// layer (the front end's menus and overlays) and the collision circles of the debug view (core walks the world).
// Each layer installs its handler when the game library loads.
#pragma once

#include "vos/base/hook.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using FramePassHandler = void (*)(vos::PPCContext& ctx);
using FrameOverlayHandler = void (*)();

extern vos::Hook<FramePassHandler> g_world_pass_hook;
extern vos::Hook<FramePassHandler> g_ui_layer_hook;
extern vos::Hook<FrameOverlayHandler> g_collision_circles_hook;

}  // namespace ozu
