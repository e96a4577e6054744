// What a GPU plug-in gives the runtime: a GL context bound to the window (or none) and the swap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "vos/gpu/window_surface.h"
#include "vos/ui/immediate_drawer.h"

namespace vos::ui {
class Presenter;
class WindowedAppContext;
}  // namespace vos::ui

namespace vos::system {

// The context, the swap and the drawable's size are those of gpu::WindowSurface, through which the graphics device
// draws and presents.
class GraphicsSystem : public gpu::WindowSurface {
 public:
  // The plug-in's name ("opengl", or "" for none).
  virtual const std::string& name() const = 0;

  // Before windows exist: prepares presentation on the application context; a status of 0x40000000 or more is a
  // failure.
  virtual uint32_t SetupPresentation(ui::WindowedAppContext& context) { return 0; }
  // What shows frames in a window (and draws the overlay layer over them); null when the plug-in shows nothing.
  virtual ui::Presenter* presenter() { return nullptr; }
  // The drawer of the overlay layer's geometry; null when the plug-in has none.
  virtual std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer() { return nullptr; }
  // Once the window is set: why the plug-in can show no picture on it (what is missing and what to try), or empty.
  virtual std::string window_failure() const { return {}; }
  // Prepares the title's shader cache under `cache_root`.
  virtual void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id, bool blocking) {}
};

// The plug-in of that name ("opengl"), or null for a name nobody provides, with the plug-in named, the reason and
// what to give in `error` (logged when it is null). `device` selects an adapter; "any" takes the first.
std::unique_ptr<GraphicsSystem> LoadGpuPlugin(const std::string& name, const std::string& device,
                                              std::string* error = nullptr);

}  // namespace vos::system
