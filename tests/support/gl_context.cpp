#include "support/gl_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "vos/gpu/gl_driver_pin.h"

namespace ozu::test {

std::unique_ptr<GlContext> GlContext::Create(std::string* error) {
  // Software rendering keeps results the same on every machine.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  vos::gpu::KeepGlDriverLoaded();
  auto get_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay display =
      get_display ? get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
  if (display == EGL_NO_DISPLAY) {
    *error = "no surfaceless EGL display";
    return nullptr;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) {
    *error = "eglInitialize failed";
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    *error = "EGL has no desktop OpenGL";
    return nullptr;
  }
  // Eight bits a channel, as a window's, for the pbuffer that stands in for one.
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                      EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                      EGL_BLUE_SIZE,    8,               EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  eglChooseConfig(display, config_attributes, &config, 1, &count);
  const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                       EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                       EGL_NONE};
  EGLContext context = eglCreateContext(display, count ? config : nullptr, EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT) {
    *error = "no OpenGL 3.3 core context";
    return nullptr;
  }
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    eglDestroyContext(display, context);
    *error = "the context cannot be made current";
    return nullptr;
  }
  std::unique_ptr<GlContext> out(new GlContext());
  out->display_ = display;
  out->context_ = context;
  out->config_ = count ? config : nullptr;
  return out;
}

GlContext::~GlContext() {
  SetWindowSize(0, 0);
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display_, context_);
}

bool GlContext::SetWindowSize(int width, int height) {
  EGLSurface window = EGL_NO_SURFACE;
  if (width > 0 && height > 0) {
    if (!config_) return false;
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    window = eglCreatePbufferSurface(display_, config_, attributes);
    if (window == EGL_NO_SURFACE) return false;
  }
  if (!eglMakeCurrent(display_, window, window, context_)) {
    if (window != EGL_NO_SURFACE) eglDestroySurface(display_, window);
    return false;
  }
  if (window_) eglDestroySurface(display_, window_);
  window_ = window == EGL_NO_SURFACE ? nullptr : window;
  return true;
}

std::string GlContext::renderer() const { return reinterpret_cast<const char*>(glGetString(GL_RENDERER)); }

}  // namespace ozu::test
