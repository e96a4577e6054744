/*
 * Defines the three hook objects through which other layers supply their frame drawing.
 */
#include "render/frame_hooks.h"

namespace ozu {

VOS_HOOK(FramePassHandler, g_world_pass_hook, "render world pass");
VOS_HOOK(FramePassHandler, g_ui_layer_hook, "render UI layer");
VOS_HOOK(FrameOverlayHandler, g_collision_circles_hook, "render collision circles");

}  // namespace ozu
