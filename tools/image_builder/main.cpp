// Draws the game's pictures: the splash screen, the panel and square pictures and the banners, in the look of
// the game (glowing lines on a dark field), and writes them as PNG files into the folder given.
//
//   image_builder FOLDER
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct Colour {
  float r, g, b;
};

class Picture {
 public:
  Picture(int width, int height) : width_(width), height_(height), texels_(size_t(width) * height) {}

  int width() const { return width_; }
  int height() const { return height_; }

  // A vertical blend from `top` to `bottom` with a soft light in the middle.
  void Background(Colour top, Colour bottom, float light) {
    for (int y = 0; y < height_; ++y) {
      float t = float(y) / float(height_ - 1);
      for (int x = 0; x < width_; ++x) {
        // Each offset is divided by its own dimension, so the glow is an ellipse on a wide
        // picture. In a corner it is down to light * exp(-4), about 2% of the centre.
        float dx = (float(x) - 0.5f * width_) / width_, dy = (float(y) - 0.5f * height_) / height_;
        float glow = light * std::exp(-8.0f * (dx * dx + dy * dy));
        // Overwrites the pixel instead of adding to it, so the background has to be drawn before
        // any lines.
        At(x, y) = {top.r + (bottom.r - top.r) * t + glow * 0.3f, top.g + (bottom.g - top.g) * t + glow * 0.4f,
                    top.b + (bottom.b - top.b) * t + glow};
      }
    }
  }

  // A glowing segment: a bright core `width` wide and a halo of radius `halo`.
  void Line(float x0, float y0, float x1, float y1, Colour c, float width, float halo) {
    // Beyond three halo radii the glow is under 0.6 * exp(-9), about 0.00007, far less than one
    // 8-bit step, so pixels outside this box can be skipped.
    const float reach = width + 3.0f * halo;
    // The box is cut to the picture because At does not check its arguments; a segment wholly
    // outside leaves an empty loop.
    const int left = std::max(0, int(std::floor(std::min(x0, x1) - reach)));
    const int right = std::min(width_ - 1, int(std::ceil(std::max(x0, x1) + reach)));
    const int top = std::max(0, int(std::floor(std::min(y0, y1) - reach)));
    const int bottom = std::min(height_ - 1, int(std::ceil(std::max(y0, y1) + reach)));
    const float dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) {
        float px = float(x) + 0.5f - x0, py = float(y) + 0.5f - y0;
        // Position of the nearest point along the segment, 0 at the start and 1 at the end. The
        // clamp gives round ends, and a segment of no length is drawn as a dot instead of dividing
        // by zero.
        float t = length2 > 0.0f ? std::clamp((px * dx + py * dy) / length2, 0.0f, 1.0f) : 0.0f;
        float ex = px - t * dx, ey = py - t * dy;
        float d = std::sqrt(ex * ex + ey * ey);
        // `width` is measured outwards from the segment: with width 2 the core is full up to d =
        // 1.5 and fades to nothing at d = 2.5, which softens the edge.
        float core = std::clamp(width - d + 0.5f, 0.0f, 1.0f);
        float glow = 0.6f * std::exp(-(d * d) / (halo * halo));
        float k = std::max(core, glow);
        Colour& p = At(x, y);
        // Light is added to what is there, so crossing lines and shared polygon corners come out
        // brighter, and a channel may rise above 1.
        p = {p.r + c.r * k, p.g + c.g * k, p.b + c.b * k};
      }
  }

  void Polygon(float cx, float cy, float radius, int sides, float turn, Colour c, float width, float halo) {
    for (int i = 0; i < sides; ++i) {
      float a0 = turn + 2.0f * std::numbers::pi_v<float> * i / sides;
      // The last side ends at turn + 2 pi, back on the first corner. With four sides and turn 0
      // the corners lie right, below, left and above the centre, since y grows downwards: a
      // diamond.
      float a1 = turn + 2.0f * std::numbers::pi_v<float> * (i + 1) / sides;
      Line(cx + radius * std::cos(a0), cy + radius * std::sin(a0), cx + radius * std::cos(a1),
           cy + radius * std::sin(a1), c, width, halo);
    }
  }

  // A receding floor grid below the horizon `horizon`, lines converging on the centre.
  void Grid(float horizon, int columns, int rows, Colour c) {
    const float cx = 0.5f * width_;
    for (int i = -columns; i <= columns; ++i)
      Line(cx + i * (width_ / float(columns)) * 0.9f, float(height_), cx + i * 8.0f, horizon, c, 0.6f, 2.0f);
    for (int j = 1; j <= rows; ++j) {
      // Squaring t crowds the rows towards the horizon: with horizon 430, height 720 and 9 rows
      // the first lies at about 433.6 and the last at 720.
      float t = float(j) / rows;
      float y = horizon + (height_ - horizon) * t * t;
      Line(0, y, float(width_), y, c, 0.6f, 2.0f);
    }
  }

  bool Write(const std::string& path) const {
    std::vector<uint8_t> bytes(size_t(width_) * height_ * 3);
    for (size_t i = 0; i < texels_.size(); ++i) {
      const Colour& c = texels_[i];
      bytes[3 * i] = Byte(c.r), bytes[3 * i + 1] = Byte(c.g), bytes[3 * i + 2] = Byte(c.b);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width_);
    image.height = uint32_t(height_);
    image.format = PNG_FORMAT_RGB;
    // The zeros ask for no conversion to 8 bits and for tightly packed rows, which is how `bytes`
    // is laid out. The folder has to exist already.
    if (!png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) {
      std::fprintf(stderr, "image_builder: cannot write %s: %s\n", path.c_str(), image.message);
      return false;
    }
    return true;
  }

 private:
  // Clamping comes first, as a sum above 1 would otherwise wrap in the 8-bit result: 1.2 gives
  // 255, 0.5 gives 128.
  static uint8_t Byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
  Colour& At(int x, int y) { return texels_[size_t(y) * width_ + x]; }

  int width_, height_;
  std::vector<Colour> texels_;
};

constexpr Colour kNight{0.01f, 0.01f, 0.05f};
constexpr Colour kDeep{0.03f, 0.0f, 0.08f};
constexpr Colour kCyan{0.2f, 0.9f, 1.0f};
constexpr Colour kMagenta{1.0f, 0.2f, 0.8f};
constexpr Colour kGold{1.0f, 0.75f, 0.2f};
constexpr Colour kGreen{0.3f, 1.0f, 0.4f};
constexpr Colour kGridBlue{0.1f, 0.25f, 0.6f};

// The emblem of the title: a diamond in a ring, a smaller diamond turned inside it.
void Emblem(Picture& p, float cx, float cy, float size, float width, float halo) {
  p.Polygon(cx, cy, size, 4, 0.0f, Colour{1.0f, 1.0f, 1.0f}, width, halo);
  p.Polygon(cx, cy, size * 1.3f, 48, 0.0f, kCyan, width * 0.8f, halo);
  p.Polygon(cx, cy, size * 0.5f, 4, std::numbers::pi_v<float> / 4, kMagenta, width, halo);
}

Picture Splash() {
  Picture p(1280, 720);
  p.Background(kNight, kDeep, 0.25f);
  p.Grid(430.0f, 16, 9, kGridBlue);
  Emblem(p, 640.0f, 260.0f, 120.0f, 2.5f, 10.0f);
  for (int i = 0; i < 5; ++i) p.Line(400.0f + 100.0f * i, 470.0f, 450.0f + 100.0f * i, 470.0f, kGold, 2.0f, 6.0f);
  return p;
}

Picture Square() {
  Picture p(1024, 1024);
  p.Background(kDeep, kNight, 0.3f);
  for (int i = 1; i <= 6; ++i) p.Polygon(512.0f, 512.0f, 70.0f * i, 6, 0.1f * i, i % 2 ? kCyan : kMagenta, 2.0f, 8.0f);
  Emblem(p, 512.0f, 512.0f, 90.0f, 3.0f, 12.0f);
  return p;
}

Picture Panel() {
  Picture p(800, 512);
  p.Background(kNight, Colour{0.02f, 0.04f, 0.1f}, 0.15f);
  p.Line(16, 16, 784, 16, kCyan, 2.0f, 6.0f);
  p.Line(784, 16, 784, 496, kCyan, 2.0f, 6.0f);
  p.Line(784, 496, 16, 496, kCyan, 2.0f, 6.0f);
  p.Line(16, 496, 16, 16, kCyan, 2.0f, 6.0f);
  for (int i = 0; i < 4; ++i) p.Polygon(130.0f + 180.0f * i, 256.0f, 50.0f, 3 + i, 0.0f, kGreen, 2.0f, 6.0f);
  return p;
}

Picture BannerSquare() {
  Picture p(300, 300);
  p.Background(kDeep, kNight, 0.2f);
  Emblem(p, 150.0f, 150.0f, 70.0f, 2.0f, 6.0f);
  return p;
}

// Banner n: a strip of shapes whose colour and count follow the number.
Picture Banner(int n) {
  static const Colour kColours[] = {kCyan, kMagenta, kGold, kGreen};
  Picture p(1920, 300);
  p.Background(kNight, kDeep, 0.2f);
  const int shapes = 6 + n;
  for (int i = 0; i < shapes; ++i) {
    float cx = 1920.0f * (i + 0.5f) / shapes;
    // Sides and colour use the same remainder, so a colour keeps its shape: cyan triangles,
    // magenta squares, gold pentagons, green hexagons. n must not be negative, or the colour index
    // could be too.
    p.Polygon(cx, 150.0f, 70.0f, 3 + (i + n) % 4, 0.2f * i, kColours[(i + n) % 4], 2.5f, 8.0f);
  }
  p.Line(0, 280, 1920, 280, kGridBlue, 1.5f, 4.0f);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: image_builder FOLDER\n");
    return 1;
  }
  const std::string folder = argv[1];
  // Stops at the first picture that cannot be written; the later ones are then neither drawn nor
  // written, and the exit code is 1.
  bool ok = Splash().Write(folder + "/splash.png") && Square().Write(folder + "/square.png") &&
            Panel().Write(folder + "/panel.png") && BannerSquare().Write(folder + "/banner_square.png") &&
            Banner(0).Write(folder + "/banner_0.png") && Banner(1).Write(folder + "/banner_1.png");
  return ok ? 0 : 1;
}
