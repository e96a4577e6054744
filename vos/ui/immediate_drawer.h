// Draws the overlay layer's geometry with the GPU plug-in's device, on the thread that presents.
#pragma once

struct ImDrawData;

namespace vos::ui {

class Presenter;

class ImmediateDrawer {
 public:
  virtual ~ImmediateDrawer() = default;
  void SetPresenter(Presenter* presenter) { presenter_ = presenter; }
  Presenter* presenter() const { return presenter_; }
  // Before a frame of the overlay: device objects (the font texture) are made here on first use.
  virtual void BeginOverlayFrame() = 0;
  virtual void RenderOverlay(ImDrawData* data) = 0;
  // Frees what BeginOverlayFrame made, with the same ImGui context current.
  virtual void ReleaseOverlay() {}

 private:
  Presenter* presenter_ = nullptr;
};

}  // namespace vos::ui
