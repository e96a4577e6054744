// A test double of the overlay's renderer: it makes ImGui's font texture as a renderer would (so ImGui can lay
// text out) and keeps the last overlay frame's vertices, and where its windows stood, instead of drawing them.
#pragma once

#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vos/ui/immediate_drawer.h"

namespace ozu::test {

class RecordingOverlayDrawer : public vos::ui::ImmediateDrawer {
 public:
  void BeginOverlayFrame() override {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(intptr_t(1)));
  }
  void RenderOverlay(ImDrawData* data) override {
    vertices.clear();
    for (int i = 0; i < data->CmdListsCount; ++i)
      for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer) vertices.push_back(v);
    windows.clear();
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      if (!w->Active) continue;
      Window& root = windows[w->RootWindow->Name];
      if (w == w->RootWindow) {
        root.x0 = w->Pos.x, root.y0 = w->Pos.y, root.x1 = w->Pos.x + w->Size.x, root.y1 = w->Pos.y + w->Size.y;
      }
      root.scrolls |= w->ScrollbarY && w->ScrollMax.y > 0.0f;
      if (w != w->RootWindow) {
        root.view_y0 = w->InnerRect.Min.y, root.view_y1 = w->InnerRect.Max.y;
        root.scrolls_sideways = w->ScrollbarX;
      }
    }
  }

  // An overlay window drawn in the last frame, and whether it, or a part of it, shows a scroll bar. Of a part that
  // scrolls, the rows it shows its content in (between its top and a sideways scroll bar) and whether that bar shows.
  struct Window {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool scrolls = false;
    float view_y0 = 0, view_y1 = 0;
    bool scrolls_sideways = false;
  };
  std::map<std::string, Window> windows;  // by the name the dialog gave it

  // The bounds of the vertices of one colour, and how many there are.
  struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    int count = 0;
  };
  Box BoxOf(ImU32 colour) const {
    Box box;
    for (const ImDrawVert& v : vertices)
      if (v.col == colour) {
        box.x0 = std::min(box.x0, v.pos.x);
        box.y0 = std::min(box.y0, v.pos.y);
        box.x1 = std::max(box.x1, v.pos.x);
        box.y1 = std::max(box.y1, v.pos.y);
        ++box.count;
      }
    return box;
  }

  std::vector<ImDrawVert> vertices;
};

}  // namespace ozu::test
