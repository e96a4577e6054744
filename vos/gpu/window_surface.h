// The window's GL context and its swap, as the graphics device draws and presents through them. The GPU plug-in
// (system/graphics_system.h) is one; the device knows it only by this, being a layer below it.
#pragma once

namespace vos::gpu {

class WindowSurface {
 public:
  virtual ~WindowSurface() = default;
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

}  // namespace vos::gpu
