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

 private:
  GlContext() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace ozu::test
