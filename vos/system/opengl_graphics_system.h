// The "opengl" GPU plug-in: an OpenGL 3.3 core context on the window, made current on the thread that draws and
// presents (the title's main thread), with the overlay layer drawn over each presented frame.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "vos/system/graphics_system.h"
#include "vos/ui/presenter.h"

namespace vos::system {

class OpenGLGraphicsSystem : public GraphicsSystem, public ui::Presenter {
 public:
  OpenGLGraphicsSystem();
  ~OpenGLGraphicsSystem() override;

  const std::string& name() const override { return name_; }
  bool has_gpu() const override;
  bool MakeContextCurrent() override;
  void ReleaseContext() override;
  void Present() override;
  void GetDrawableSize(int* width, int* height) const override;

  uint32_t SetupPresentation(ui::WindowedAppContext& context) override;
  std::string window_failure() const override;
  ui::Presenter* presenter() override { return this; }
  std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer() override;
  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id, bool blocking) override;
  const std::filesystem::path& shader_storage() const { return shader_storage_; }

  // ui::Presenter
  void SetWindow(ui::Window* window) override;
  void SetUIDrawer(ui::UIDrawer* drawer) override;

 private:
  std::string name_ = "opengl";
  mutable std::mutex lock_;
  ui::Window* window_ = nullptr;
  void* gl_context_ = nullptr;  // SDL_GLContext
  std::string window_failure_;  // why the window has no context, empty when it has one or has none set
  std::thread::id window_thread_;  // the thread that made the context
  std::mutex ui_lock_;
  ui::UIDrawer* ui_drawer_ = nullptr;
  std::filesystem::path shader_storage_;
};

}  // namespace vos::system
