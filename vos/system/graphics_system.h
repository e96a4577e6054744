// What a GPU plug-in gives the runtime: a GL context bound to the window (or none) and the swap.
#pragma once

#include <memory>
#include <string>

namespace vos::system {

class GraphicsSystem {
 public:
  virtual ~GraphicsSystem() = default;
  // The plug-in's name ("opengl", or "" for none).
  virtual const std::string& name() const = 0;
  // True when frames can be drawn (a GL context exists).
  virtual bool has_gpu() const = 0;
  // Makes the GL context current on the calling thread (the guest main thread, which draws and presents);
  // false when there is no context or it cannot be made current.
  virtual bool MakeContextCurrent() = 0;
  virtual void ReleaseContext() = 0;
  // Shows the back buffer; called on the thread that has the context current.
  virtual void Present() = 0;
  // Size of the drawable in pixels.
  virtual void GetDrawableSize(int* width, int* height) const = 0;
};

}  // namespace vos::system
