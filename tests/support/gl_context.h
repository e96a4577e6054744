// An offscreen OpenGL 3.3 core context for tests: EGL on Mesa's surfaceless platform (software rendering, no X
// server), made current on the calling thread.
#pragma once

#include <memory>
#include <string>

namespace ozu::test {

class GlContext {
 public:
  // Null (with the reason in `error`) when no context can be made.
  static std::unique_ptr<GlContext> Create(std::string* error);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // The GL renderer's name ("llvmpipe ...").
  std::string renderer() const;

  // Gives the context a default framebuffer of this size (a pbuffer standing in for a window's), or none again
  // with 0 x 0. False when the pbuffer cannot be made.
  bool SetWindowSize(int width, int height);

 private:
  GlContext() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
  void* config_ = nullptr;
  void* window_ = nullptr;
};

}  // namespace ozu::test
