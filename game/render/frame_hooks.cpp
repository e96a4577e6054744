#include "render/frame_hooks.h"

namespace ozu {

constinit Hook<FramePassHandler> g_world_pass_hook("render world pass");
constinit Hook<FramePassHandler> g_ui_layer_hook("render UI layer");
constinit Hook<FrameOverlayHandler> g_collision_circles_hook("render collision circles");

}  // namespace ozu
