#include "vos/system/opengl_graphics_system.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <epoxy/gl.h>
#include <fmt/format.h>

#include "vos/filesystem/filesystem.h"
#include "vos/gpu/gl_backend.h"
#include "vos/gpu/gl_driver_pin.h"
#include "vos/logging/log.h"
#include "vos/ui/immediate_drawer.h"
#include "vos/ui/window.h"
#include "vos/ui/windowed_app_context.h"

namespace vos::system {
namespace {

// Renders the overlay's draw data with the ImGui OpenGL 3 renderer, set up on first use on the presenting thread
// (with the overlay's ImGui context current).
class GLImmediateDrawer : public ui::ImmediateDrawer {
 public:
  void BeginOverlayFrame() override {
    if (!ImGui::GetIO().BackendRendererUserData) ImGui_ImplOpenGL3_Init("#version 330 core");
    ImGui_ImplOpenGL3_NewFrame();
  }
  void RenderOverlay(ImDrawData* data) override { ImGui_ImplOpenGL3_RenderDrawData(data); }
  void ReleaseOverlay() override {
    if (ImGui::GetIO().BackendRendererUserData) ImGui_ImplOpenGL3_Shutdown();
  }
};

std::string NoContext(std::string_view reason) {
  return fmt::format(
      "Failed to create an OpenGL 3.3 core context: {}. The OpenGL plug-in needs OpenGL 3.3 with the core profile, "
      "which this display's graphics driver does not offer. Install a newer graphics driver, or start with "
      "--gpu_plugin= to play without a picture.",
      reason);
}

}  // namespace

OpenGLGraphicsSystem::OpenGLGraphicsSystem() = default;

OpenGLGraphicsSystem::~OpenGLGraphicsSystem() { SetWindow(nullptr); }

bool OpenGLGraphicsSystem::has_gpu() const {
  std::lock_guard guard(lock_);
  return gl_context_ != nullptr;
}

uint32_t OpenGLGraphicsSystem::SetupPresentation(ui::WindowedAppContext& context) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  context.set_opengl_windows(true);
  return 0;
}

void OpenGLGraphicsSystem::SetWindow(ui::Window* window) {
  std::lock_guard guard(lock_);
  if (gl_context_) {
    SDL_GL_DeleteContext(SDL_GLContext(gl_context_));
    gl_context_ = nullptr;
  }
  window_failure_.clear();
  window_ = window;
  if (!window_) return;
  window_thread_ = std::this_thread::get_id();
  gpu::KeepGlDriverLoaded();
  SDL_GLContext context = SDL_GL_CreateContext(window_->sdl_window());
  if (!context) {
    window_failure_ = NoContext(SDL_GetError());
    return;
  }
  // A driver may hand out an older context than the one asked for; the backend would then draw nothing.
  if (std::string refused = gpu::RefusedGlContext(epoxy_is_desktop_gl(), epoxy_gl_version()); !refused.empty()) {
    window_failure_ = NoContext("the driver gave " + refused);
    SDL_GL_DeleteContext(context);
    return;
  }
  gl_context_ = context;
  // Created current on the UI thread; released so the title's main thread can take it.
  SDL_GL_MakeCurrent(window_->sdl_window(), nullptr);
  logging::Core()->info("OpenGL context ready ({} video driver)", SDL_GetCurrentVideoDriver());
}

std::string OpenGLGraphicsSystem::window_failure() const {
  std::lock_guard guard(lock_);
  return window_failure_;
}

void OpenGLGraphicsSystem::SetUIDrawer(ui::UIDrawer* drawer) {
  std::lock_guard guard(ui_lock_);
  ui_drawer_ = drawer;
}

bool OpenGLGraphicsSystem::MakeContextCurrent() {
  std::lock_guard guard(lock_);
  if (!gl_context_ || !window_) return false;
  if (SDL_GL_MakeCurrent(window_->sdl_window(), SDL_GLContext(gl_context_)) != 0) {
    logging::Core()->error("Cannot make the OpenGL context current: {}", SDL_GetError());
    return false;
  }
  // Pacing is the title's (a frame per guest refresh); the swap must not wait for the host display as well.
  SDL_GL_SetSwapInterval(0);
  return true;
}

void OpenGLGraphicsSystem::ReleaseContext() {
  {
    // The overlay's renderer lives on this thread's current context: it goes before the context leaves.
    std::lock_guard guard(ui_lock_);
    if (ui_drawer_) ui_drawer_->ReleaseRenderer();
  }
  std::lock_guard guard(lock_);
  if (window_) SDL_GL_MakeCurrent(window_->sdl_window(), nullptr);
  // SDL keeps a thread-local block for every thread that made a context current and frees it only for the
  // threads it started itself: the title's thread hands its block back as it lets the context go.
  if (std::this_thread::get_id() != window_thread_) SDL_TLSCleanup();
}

void OpenGLGraphicsSystem::Present() {
  SDL_Window* sdl_window;
  int width = 0, height = 0;
  {
    std::lock_guard guard(lock_);
    if (!window_ || !gl_context_) return;
    sdl_window = window_->sdl_window();
    window_->GetDrawableSize(&width, &height);
  }
  {
    std::lock_guard guard(ui_lock_);
    if (ui_drawer_) ui_drawer_->Draw(width, height);
  }
  // The frame still ends (the close takes its hash), shown nowhere. A swap cut short by the window's going fails
  // inside GL (as running out of memory): its going is said already.
  if (!ui::WindowGone()) SDL_GL_SwapWindow(sdl_window);
  for (int i = 0; i < 16 && ui::WindowGone() && glGetError() != GL_NO_ERROR; ++i) {
  }
  ui::NotePresentedFrame();
}

void OpenGLGraphicsSystem::GetDrawableSize(int* width, int* height) const {
  std::lock_guard guard(lock_);
  *width = *height = 0;
  if (window_) window_->GetDrawableSize(width, height);
}

std::unique_ptr<ui::ImmediateDrawer> OpenGLGraphicsSystem::CreateImmediateDrawer() {
  return std::make_unique<GLImmediateDrawer>();
}

void OpenGLGraphicsSystem::InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                                                   bool blocking) {
  shader_storage_ = cache_root / "shaders" / fmt::format("{:08X}", title_id);
  std::error_code ec;
  ::vos::filesystem::MakeFolders(shader_storage_, ec);
  if (ec) logging::Core()->warn("Cannot create shader storage {}: {}", shader_storage_.string(), ec.message());
}

std::unique_ptr<GraphicsSystem> LoadGpuPlugin(const std::string& name, const std::string& device,
                                              std::string* error) {
  if (name == "opengl") return std::make_unique<OpenGLGraphicsSystem>();
  std::string why = fmt::format("Failed to load GPU plugin '{}': there is no GPU plugin of that name; give "
                                "--gpu_plugin=opengl, or --gpu_plugin= for none",
                                logging::Printable(name));
  if (error)
    *error = std::move(why);
  else
    logging::Core()->error("{}", why);
  return nullptr;
}

}  // namespace vos::system
