// The OpenGL device's own bookkeeping on real GL. Resolves: what each surface and texture holds after a resolve and
// what follows it, whether the device exchanged the two GL textures or copied; every texture is read by drawing it
// (the copy program, point sampled) into a fresh target, as the frame's passes read them. Indexed quads: the
// triangles the device keeps follow the indices.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "render/blend.h"
#include "render/blur.h"
#include "tests/game/render/render_fixture.h"
#include "render/render_targets.h"
#include "shaders/gpu_resources.h"
#include "shaders/shader_programs.h"
#include "support/guest_fixture.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/gpu_formats.h"
#include "vos/gpu/graphics_device.h"
#include "vos/gpu/window_surface.h"

namespace {

using namespace ozu;
using namespace vos::gpu;
using ozu::test::RenderTest;
using Rgb = std::array<float, 3>;

constexpr uint32_t kW = 16, kH = 8;
constexpr int kProgramCopy = 3;
constexpr uint32_t kClearAll = 15;

Rgb Colour(uint32_t packed) {
  return {float((packed >> 16) & 0xFF) / 255.0f, float((packed >> 8) & 0xFF) / 255.0f, float(packed & 0xFF) / 255.0f};
}
Rgb Sum(Rgb a, Rgb b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// A half float of a normal number whose mantissa fits in ten bits (what the upload case writes).
uint16_t Half(float v) {
  uint32_t bits = std::bit_cast<uint32_t>(v);
  int32_t exponent = int32_t((bits >> 23) & 0xFF) - 127 + 15;
  return uint16_t(((bits >> 16) & 0x8000) | (uint32_t(exponent) << 10) | ((bits >> 13) & 0x3FF));
}

constexpr uint32_t kA = 0xFF402010, kB = 0xFF102040, kC = 0xFF204010, kD = 0xFF0C0C0C;
const Rgb kUploaded = {0.5f, 0.25f, 0.75f};

class GlDeviceTest : public RenderTest {
 public:  // the cases' steps reach it
  // A new device with the case's surfaces and textures.
  void Fresh() {
    MakeRenderer(true, float(kW), float(kH), false, false);
    s = Surface(kW, kH);
    s2 = Surface(kW, kH);
    t = CreateTexture2D(kW, kH, kFormatHalfFloat4, 0);
    t2 = CreateTexture2D(kW, kH, kFormatResolvedTarget, 0);
    small = CreateTexture2D(kW / 2, kH / 2, kFormatHalfFloat4, 0);
    low = CreateTexture2D(kW, kH / 2, kFormatHalfFloat4, 0);
    bytes = CreateTexture2D(kW, kH, kFormatA8R8G8B8, 0);
    // The texture the blended draws add: a resolved clear.
    u = CreateTexture2D(kW, kH, kFormatHalfFloat4, 0);
    uint32_t su = Surface(kW, kH);
    ClearTo(su, kB);
    ResolveTo(su, u);
  }

  uint32_t Surface(uint32_t w, uint32_t h) {
    uint32_t surface = GraphicsDevice::CreateRenderTarget(device, w, h, kFormatFloatTarget, 0, nullptr);
    EXPECT_NE(surface, 0u);
    return surface;
  }
  void ClearTo(uint32_t surface, uint32_t colour) {
    GraphicsDevice::SetRenderTarget(device, 0, surface);
    GraphicsDevice::Clear(device, 0, 0, kClearAll, colour, 0.0f, 0, 0);
  }
  void ResolveTo(uint32_t surface, uint32_t texture) {
    GraphicsDevice::SetRenderTarget(device, 0, surface);
    ResolveInto(texture, 0);
  }
  // The whole of `texture` drawn over `surface`, replacing it or added to it.
  void DrawTexture(uint32_t surface, uint32_t texture, bool additive, uint32_t w = kW, uint32_t h = kH) {
    GraphicsDevice::SetRenderTarget(device, 0, surface);
    SelectShaderProgram(BuiltinProgram(kProgramCopy));
    if (additive)
      SetBlendAdditive();
    else
      SetBlendOpaque();
    GraphicsDevice::SetTexture(device, 0, texture, 0);
    DrawFullScreenRect(1, int32_t(w), int32_t(h));
    GraphicsDevice::SetTexture(device, 0, 0, 0);
    SetBlendOpaque();
  }
  void Upload(uint32_t texture, Rgb colour) {
    auto* rect = machine.New<LockedRect>();
    ASSERT_EQ(GraphicsTexture::LockRect(texture, 0, rect, 0, 0), 0);
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x)
        for (uint32_t c = 0; c < 4; ++c) {
          uint8_t* at = vos::GuestToHost(rect->bits + y * uint32_t(rect->pitch) + 8 * x + 2 * c);
          vos::StoreBE<uint16_t>(at, Half(c < 3 ? colour[c] : 1.0f));
        }
    GraphicsTexture::UnlockRect(texture, 0);
  }

  // The whole of `texture` drawn opaquely over the upper or the lower half of `surface` by a rectangle in clip space
  // (the viewport transform on; clip y runs up).
  void DrawHalfInClipSpace(uint32_t surface, uint32_t texture, bool upper) {
    GraphicsDevice::SetRenderTarget(device, 0, surface);
    SelectShaderProgram(BuiltinProgram(kProgramCopy));
    SetBlendOpaque();
    GraphicsDevice::SetTexture(device, 0, texture, 0);
    GraphicsDevice::SetViewportEnable(device, 1);
    const uint32_t at = GraphicsDevice::BeginVertices(device, kPrimitiveRectList, 3, 16);
    ASSERT_NE(at, 0u);
    const float y0 = upper ? 1.0f : 0.0f, y1 = upper ? 0.0f : -1.0f;
    const float corners[12] = {-1.0f, y0, 0.0f, 0.0f, 1.0f, y0, 1.0f, 0.0f, 1.0f, y1, 1.0f, 1.0f};
    auto* out = vos::GuestToHost<vos::be<float>>(at);
    for (int i = 0; i < 12; ++i) out[i] = corners[i];
    GraphicsDevice::EndVertices(device);
    GraphicsDevice::SetViewportEnable(device, 0);
    GraphicsDevice::SetTexture(device, 0, 0, 0);
  }

  // Every pixel of a surface, or of a texture drawn into a fresh surface of its size, is `expected`.
  // With `right` the right half of the surface is that colour instead; with `lower` the lower half.
  void ExpectSurface(uint32_t surface, Rgb expected, const std::string& what, float tolerance = 1e-3f,
                     std::optional<Rgb> right = std::nullopt, std::optional<Rgb> lower = std::nullopt) {
    std::vector<float> rgba;
    uint32_t w = 0, h = 0;
    uint32_t id = vos::GuestToHost<GraphicsSurface>(surface)->head.host_id;
    ASSERT_TRUE(ActiveBackend()->ReadSurface(id, &rgba, &w, &h)) << what;
    for (size_t p = 0; p < size_t(w) * h; ++p)
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(rgba[4 * p + size_t(c)],
                    (right && p % w >= w / 2 ? *right : lower && p / w >= h / 2 ? *lower : expected)[size_t(c)],
                    tolerance)
            << what << ": pixel " << p % w << "," << p / w << " channel " << c;
  }
  void ExpectTexture(uint32_t texture, Rgb expected, const std::string& what, float tolerance = 1e-3f) {
    auto* header = vos::GuestToHost<GraphicsTexture>(texture);
    uint32_t w = header->width, h = header->height;
    uint32_t probe = Surface(w, h);
    DrawTexture(probe, texture, false, w, h);
    ExpectSurface(probe, expected, what, tolerance);
    GraphicsResource::Release(probe);
  }

  uint32_t s = 0, s2 = 0, t = 0, t2 = 0, small = 0, low = 0, bytes = 0, u = 0;
};

TEST_F(GlDeviceTest, EverySurfaceAndTextureKeepsItsPicture) {
  struct Expectation {
    const char* name;
    uint32_t GlDeviceTest::*object;
    bool texture;
    Rgb colour;
    std::optional<Rgb> right_half = std::nullopt;
    std::optional<Rgb> lower_half = std::nullopt;
  };
  using T = GlDeviceTest;
  const Rgb a = Colour(kA), b = Colour(kB), c = Colour(kC), d = Colour(kD);
  struct Case {
    const char* name;
    std::function<void(T&)> steps;
    std::vector<Expectation> expected;
  };
  const Case cases[] = {
      {"a blended draw after a resolve (the texture held another surface's picture before)",
       [](T& f) {
         f.ClearTo(f.s2, kC);
         f.ResolveTo(f.s2, f.t);
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.t);
         f.DrawTexture(f.s, f.u, true);
       },
       {{"surface", &T::s, false, Sum(a, b)}, {"texture", &T::t, true, a}, {"other surface", &T::s2, false, c}}},
      {"a clear after a resolve",
       [](T& f) {
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.t);
         f.ClearTo(f.s, kD);
       },
       {{"surface", &T::s, false, d}, {"texture", &T::t, true, a}}},
      {"an opaque draw over the whole target after a resolve, reading the texture it was resolved into",
       [](T& f) {
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.t);
         f.DrawTexture(f.s, f.t, false);
         f.ResolveTo(f.s, f.t2);
         f.DrawTexture(f.s, f.u, false);
       },
       {{"surface", &T::s, false, b}, {"texture", &T::t, true, a}, {"second texture", &T::t2, true, a}}},
      {"an opaque draw over the left half after a resolve",
       [](T& f) {
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.t);
         f.DrawTexture(f.s, f.u, false, kW / 2, kH);
       },
       {{"surface", &T::s, false, b, a}, {"texture", &T::t, true, a}}},
      {"an opaque draw over the upper half after a resolve",
       [](T& f) {
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.t);
         f.DrawTexture(f.s, f.u, false, kW, kH / 2);
       },
       {{"surface", &T::s, false, b, std::nullopt, a}, {"texture", &T::t, true, a}}},
      {"an opaque draw over the upper half in clip space after a resolve",
       [](T& f) {
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.t);
         f.DrawHalfInClipSpace(f.s, f.u, true);
       },
       {{"surface", &T::s, false, b, std::nullopt, a}, {"texture", &T::t, true, a}}},
      {"an opaque draw over the lower half in clip space after a resolve",
       [](T& f) {
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.t);
         f.DrawHalfInClipSpace(f.s, f.u, false);
       },
       {{"surface", &T::s, false, a, std::nullopt, b}, {"texture", &T::t, true, a}}},
      {"the surface whose picture a texture holds destroyed, then an upload into the texture",
       [](T& f) {
         f.ClearTo(f.s2, kC);
         f.ResolveTo(f.s2, f.t);
         EXPECT_EQ(GraphicsResource::Release(f.s2), 0u);
         f.s2 = 0;
         f.ExpectTexture(f.t, Colour(kC), "texture after its surface is gone");
         f.Upload(f.t, kUploaded);
       },
       {{"texture", &T::t, true, kUploaded}}},
      {"two textures from one surface, then a blended draw",
       [](T& f) {
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.t);
         f.ResolveTo(f.s, f.t2);
         f.DrawTexture(f.s, f.u, true);
       },
       {{"surface", &T::s, false, Sum(a, b)}, {"first texture", &T::t, true, a}, {"second texture", &T::t2, true, a}}},
      {"the same texture twice from one surface",
       [](T& f) {
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.t);
         f.ResolveTo(f.s, f.t);
       },
       {{"surface", &T::s, false, a}, {"texture", &T::t, true, a}}},
      {"another surface resolved into the texture that holds a picture",
       [](T& f) {
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.t);
         f.ClearTo(f.s2, kC);
         f.ResolveTo(f.s2, f.t);
       },
       {{"surface", &T::s, false, a}, {"other surface", &T::s2, false, c}, {"texture", &T::t, true, c}}},
      {"an upload into the texture that holds a picture",
       [](T& f) {
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.t);
         f.Upload(f.t, kUploaded);
       },
       {{"surface", &T::s, false, a}, {"texture", &T::t, true, kUploaded}}},
      {"the texture that holds a picture destroyed",
       [](T& f) {
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.t);
         EXPECT_EQ(GraphicsResource::Release(f.t), 0u);
         f.t = 0;
         f.DrawTexture(f.s, f.u, true);
       },
       {{"surface", &T::s, false, Sum(a, b)}}},
      {"a read-back after a resolve, then a blended draw",
       [](T& f) {
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.t);
         f.ExpectSurface(f.s, Colour(kA), "surface read back");
         f.DrawTexture(f.s, f.u, true);
       },
       {{"surface", &T::s, false, Sum(a, b)}, {"texture", &T::t, true, a}}},
      {"a smaller texture (copied, not exchanged), then a blended draw",
       [](T& f) {
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.small);
         f.DrawTexture(f.s, f.u, true);
       },
       {{"surface", &T::s, false, Sum(a, b)}, {"smaller texture", &T::small, true, a}}},
      {"a texture of the same width and half the height (copied, not exchanged), then a blended draw",
       [](T& f) {
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.low);
         f.DrawTexture(f.s, f.u, true);
       },
       {{"surface", &T::s, false, Sum(a, b)}, {"lower texture", &T::low, true, a}}},
      {"a texture of another format (copied, not exchanged), then a blended draw",
       [](T& f) {
         f.ClearTo(f.s, kA);
         f.ResolveTo(f.s, f.bytes);
         f.DrawTexture(f.s, f.u, true);
       },
       {{"surface", &T::s, false, Sum(a, b)}, {"byte texture", &T::bytes, true, a}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Fresh();
    ozu::test::LogCapture log;
    k.steps(*this);
    for (const Expectation& e : k.expected) {
      if (e.texture)
        ExpectTexture(this->*e.object, e.colour, e.name);
      else
        ExpectSurface(this->*e.object, e.colour, e.name, 1e-3f, e.right_half, e.lower_half);
    }
    EXPECT_FALSE(log.Contains("GL error")) << ::testing::PrintToString(log.lines());
  }
}

// The present hands the picture to the front buffer; the next frame's drawing over it and the front buffer's read
// each see the right one.
TEST_F(GlDeviceTest, APresentKeepsTheBackBufferAndTheFrontBuffer) {
  Fresh();
  const uint32_t back = vos::GuestToHost<GraphicsDevice>(device)->back_buffer;
  auto front_texel = [&] {
    uint32_t front = GraphicsDevice::GetFrontBuffer(device);
    EXPECT_NE(front, 0u);
    const uint8_t* texel = vos::GuestToHost(vos::GuestToHost<GraphicsTexture>(front)->base_address + 4 * (kW + 1));
    Rgb colour = {texel[2] / 255.0f, texel[1] / 255.0f, texel[0] / 255.0f};
    GraphicsResource::Release(front);
    return colour;
  };
  auto expect_front = [&](Rgb expected, const char* what) {
    Rgb got = front_texel();
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[size_t(c)], expected[size_t(c)], 1.0f / 255.0f) << what;
  };
  ClearTo(back, kA);
  GraphicsDevice::Present(device);
  expect_front(Colour(kA), "front after the first present");
  DrawTexture(back, u, true);  // drawn over what was presented
  ExpectSurface(back, Sum(Colour(kA), Colour(kB)), "back buffer drawn over", 1.0f / 255.0f);
  GraphicsDevice::Present(device);
  expect_front(Sum(Colour(kA), Colour(kB)), "front after the second present");
  GraphicsDevice::Present(device);  // nothing drawn between
  expect_front(Sum(Colour(kA), Colour(kB)), "front after a present of the same picture");
  ExpectSurface(back, Sum(Colour(kA), Colour(kB)), "back buffer presented twice", 1.0f / 255.0f);
  ClearTo(back, kD);
  ExpectSurface(back, Colour(kD), "back buffer cleared", 1.0f / 255.0f);
  expect_front(Sum(Colour(kA), Colour(kB)), "front after the back buffer is cleared");
}

// A window that shows what a present hands it: the context's default framebuffer, read back at each present.
class WindowCapture : public vos::gpu::WindowSurface {
 public:
  WindowCapture(int width, int height) : width_(width), height_(height) {}
  bool has_gpu() const override { return true; }
  bool MakeContextCurrent() override { return true; }
  void ReleaseContext() override {}
  void Present() override {
    shown_.assign(size_t(width_) * size_t(height_) * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, shown_.data());
    ++presents;
  }
  void GetDrawableSize(int* width, int* height) const override {
    *width = width_;
    *height = height_;
  }
  // What the last present showed at a pixel counted from the window's top left.
  Rgb At(int x, int y) const {
    const uint8_t* p = &shown_[(size_t(height_ - 1 - y) * size_t(width_) + size_t(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }
  int presents = 0;

 private:
  int width_, height_;
  std::vector<uint8_t> shown_;
};

// The window shows each picture as it is presented, from the first present on: the right way up, filling a
// drawable larger than the back buffer.
TEST_F(GlDeviceTest, TheWindowShowsEachPresentedPictureAtOnce) {
  constexpr int kWindowW = 2 * int(kW), kWindowH = 2 * int(kH);
  std::string error;
  ozu::test::GlContext* context = SharedGlContext(&error);
  ASSERT_NE(context, nullptr) << error;
  ASSERT_TRUE(context->SetWindowSize(kWindowW, kWindowH));
  struct NoWindowAfter {
    ozu::test::GlContext* context;
    ~NoWindowAfter() { context->SetWindowSize(0, 0); }
  } no_window_after{context};
  WindowCapture window(kWindowW, kWindowH);
  window_surface = &window;
  Fresh();
  window_surface = nullptr;
  const uint32_t back = vos::GuestToHost<GraphicsDevice>(device)->back_buffer;
  // The middle of each quarter of the window: the top left one, then the others.
  auto expect_window = [&](Rgb top_left, Rgb rest, int presents, const char* what) {
    ASSERT_EQ(window.presents, presents) << what;
    const std::pair<int, int> quarters[] = {{1, 1}, {3, 1}, {1, 3}, {3, 3}};
    for (const auto& [qx, qy] : quarters) {
      const Rgb got = window.At(qx * kWindowW / 4, qy * kWindowH / 4);
      const Rgb& expected = qx == 1 && qy == 1 ? top_left : rest;
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[size_t(c)], expected[size_t(c)], 1.5f / 255.0f)
            << what << ": quarter " << qx << "," << qy << " channel " << c;
    }
  };
  const Rgb a = Colour(kA), b = Colour(kB), c = Colour(kC);
  ClearTo(back, kA);
  DrawTexture(back, u, false, kW / 2, kH / 2);  // the top left quarter
  GraphicsDevice::Present(device);
  expect_window(b, a, 1, "the first present");
  ClearTo(back, kC);
  GraphicsDevice::Present(device);
  expect_window(c, c, 2, "the next present");
  DrawTexture(back, u, true);  // drawn over what was presented
  GraphicsDevice::Present(device);
  expect_window(Sum(c, b), Sum(c, b), 3, "a present of a picture drawn over the last");
  GraphicsDevice::Present(device);
  expect_window(Sum(c, b), Sum(c, b), 4, "a present with nothing drawn between");
}

// In a window of another shape the picture keeps its own, centred, as large as it fits: the bands beside it are
// black whatever the window held (the last frame's overlay draws there too), and the picture reaches their edges.
TEST_F(GlDeviceTest, InAWindowOfAnotherShapeThePictureKeepsItsOwnBetweenBlackBands) {
  std::string error;
  ozu::test::GlContext* context = SharedGlContext(&error);
  ASSERT_NE(context, nullptr) << error;
  struct NoWindowAfter {
    ozu::test::GlContext* context;
    ~NoWindowAfter() { context->SetWindowSize(0, 0); }
  } no_window_after{context};
  // The back buffer is 2:1; the picture is twice its size in both windows.
  const struct {
    int width, height, x, y;
  } windows[] = {{32, 24, 0, 4},   // 4:3: bands above and below
                 {48, 16, 8, 0}};  // 3:1: bands at the sides
  const Rgb black = {0, 0, 0}, a = Colour(kA), b = Colour(kB);
  for (const auto& w : windows) {
    SCOPED_TRACE(testing::Message() << w.width << "x" << w.height);
    ASSERT_TRUE(context->SetWindowSize(w.width, w.height));
    WindowCapture window(w.width, w.height);
    window_surface = &window;
    Fresh();
    window_surface = nullptr;
    const uint32_t back = vos::GuestToHost<GraphicsDevice>(device)->back_buffer;
    ClearTo(back, kA);
    DrawTexture(back, u, false, kW / 2, kH / 2);  // the top left quarter
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GraphicsDevice::Present(device);
    ASSERT_EQ(window.presents, 1);
    const int picture_w = 2 * int(kW), picture_h = 2 * int(kH);
    auto expect = [&](int x, int y, const Rgb& expected, const char* what) {
      const Rgb got = window.At(x, y);
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(got[size_t(c)], expected[size_t(c)], 1.5f / 255.0f) << what << " at " << x << "," << y;
    };
    int lit = 0;
    for (int y = 0; y < w.height; ++y)
      for (int x = 0; x < w.width; ++x) {
        const bool inside = x >= w.x && x < w.x + picture_w && y >= w.y && y < w.y + picture_h;
        if (!inside && window.At(x, y) != black && lit++ == 0) expect(x, y, black, "a band");
      }
    EXPECT_EQ(lit, 0) << "pixels of the bands not black";
    // The middle of each quarter of the picture, and its first and last rows and columns.
    expect(w.x + picture_w / 4, w.y + picture_h / 4, b, "the picture's top left quarter");
    expect(w.x + 3 * picture_w / 4, w.y + 3 * picture_h / 4, a, "the picture's bottom right quarter");
    for (const auto& [x, y] : {std::pair{w.x + picture_w - 1, w.y}, std::pair{w.x + picture_w - 1, w.y + picture_h - 1},
                               std::pair{w.x + picture_w / 2, w.y + picture_h - 1}})
      expect(x, y, a, "the picture's edge");
    expect(w.x, w.y, b, "the picture's top left corner");
  }
}

// The triangles made of indexed quads are kept between draws only while the indices stay the same.
TEST_F(GlDeviceTest, IndexedQuadsFollowTheirIndices) {
  Fresh();
  // Two quads of the screen layout (position in pixels, texture coordinate): the left half, then the right half.
  const float vertices[8][4] = {{0, 0, 0, 0},      {kW / 2, 0, 1, 0},  {kW / 2, kH, 1, 1}, {0, kH, 0, 1},
                                {kW / 2, 0, 0, 0}, {kW, 0, 1, 0},      {kW, kH, 1, 1},     {kW / 2, kH, 0, 1}};
  const uint32_t vb = CreateVertexBuffer(sizeof vertices);
  ASSERT_NE(vb, 0u);
  auto* v = vos::GuestToHost<vos::be<float>>(GraphicsVertexBuffer::Lock(vb, 0, 0, 0));
  for (int i = 0; i < 32; ++i) v[i] = vertices[i / 4][i % 4];
  // Each draw's second quad (or first) collapses onto vertex 0, so both start at vertex 0 and only the indices
  // tell them apart.
  const uint16_t left[8] = {0, 1, 2, 3, 0, 0, 0, 0}, right[8] = {0, 0, 0, 0, 4, 5, 6, 7};
  const uint32_t ib = GraphicsDevice::CreateIndexBuffer(device, 8 * 2, 0, kIndexFormat16, 0);
  auto* indices = vos::GuestToHost<vos::be<uint16_t>>(GraphicsIndexBuffer::Lock(ib, 0, 0, 0));
  const Rgb black = {0, 0, 0};
  for (bool on_the_left : {true, false, false, true}) {
    for (int i = 0; i < 8; ++i) indices[i] = (on_the_left ? left : right)[i];
    ClearTo(s, 0);
    SelectShaderProgram(BuiltinProgram(kProgramCopy));
    SetBlendOpaque();
    GraphicsDevice::SetViewportEnable(device, 0);
    GraphicsDevice::SetTexture(device, 0, u, 0);
    GraphicsDevice::SetStreamSource(device, 0, vb, 0, 16, 1);
    GraphicsDevice::SetIndices(device, ib);
    GraphicsDevice::DrawIndexedVertices(device, kPrimitiveQuadList, 0, 0, 8);
    GraphicsDevice::SetIndices(device, 0);
    const Rgb drawn = Colour(kB);
    if (on_the_left)
      ExpectSurface(s, drawn, "the left quad", 1e-3f, black);
    else
      ExpectSurface(s, black, "the right quad", 1e-3f, drawn);
  }
}

}  // namespace
