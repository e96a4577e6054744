// What a GPU plug-in's presenter does for a window: owns the drawable's GL context, draws the overlay layer on
// top of each frame and shows it.
#pragma once

#include <cstdint>

namespace vos::ui {

class Window;

// Something drawn over every presented frame (the overlay layer), on the thread that presents.
class UIDrawer {
 public:
  virtual ~UIDrawer() = default;
  virtual void Draw(int width, int height) = 0;
  // The presenting thread is about to give up its GL context: what the overlay made on it goes now, while the
  // context is still current (a later Draw, on whichever thread then presents, makes it again).
  virtual void ReleaseRenderer() {}
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Binds the presenter to a window's drawable (null detaches it).
  virtual void SetWindow(Window* window) = 0;
  virtual void SetUIDrawer(UIDrawer* drawer) = 0;
};

// Frames shown by any presenter since start; --max_frames counts these.
void NotePresentedFrame();
uint64_t PresentedFrameCount();

}  // namespace vos::ui
