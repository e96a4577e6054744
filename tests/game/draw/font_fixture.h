// A small font for the text tests: a handful of glyphs with one easy stroke each, so that a stroke's midpoint
// (the centre of its core quad) tells where the glyph was placed and how large.
#pragma once

#include <cmath>
#include <vector>

#include "draw/vector_font.h"
#include "draw_fixture.h"

namespace ozu::test {

class FontTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    GlyphTable& glyphs = *g_font_glyphs;
    for (GlyphRecord& g : glyphs) {
      g.code = 0;
      g.width = 0.5f;
      for (GlyphStroke& s : g.strokes) s.x0 = kGlyphEndMarker * 2.0f, s.y0 = s.x1 = s.y1 = 0.0f;
    }
    int n = 0;
    Glyph(n++, ' ', 0.5f, {});
    Glyph(n++, 'A', 1.0f, {{0, 0, 1, 1}});
    Glyph(n++, 'W', 2.0f, {{0, 0, 1, 1}});
    Glyph(n++, 'V', 1.0f, {{0, 0, 1, 1}});
    Glyph(n++, 'B', 1.0f, {{0, 0, 1, 1}});
    Glyph(n++, 0xC9, 1.5f, {{0, 0, 1, 1}, {0, 0, 1, 0}});
    Glyph(n++, 0xD0, 1.0f, {{0, 0, 1, 1}});
    Glyph(n++, 0xF0, 1.25f, {{0, 0, 1, 1}});
    Glyph(n++, 0x8C, 1.0f, {{0, 0, 1, 1}});
    Glyph(n++, '[', 0.25f, {{0, 0, 1, 1}});
    Glyph(n++, ']', 0.25f, {{0, 0, 1, 1}});
    std::vector<std::array<float, 4>> six(6, {0, 0, 1, 1}), seven(7, {0, 0, 1, 1});
    Glyph(n++, 3, 1.0f, six);
    Glyph(n++, 5, 1.0f, seven);
    *g_font_kerning_disabled = 0;
    VectorFont::BuildGlyphTables();
    OpenAll();
  }

  static void Glyph(int i, int code, float width, std::vector<std::array<float, 4>> strokes) {
    GlyphRecord& g = (*g_font_glyphs)[size_t(i)];
    g.code = uint8_t(code);
    g.width = width;
    for (size_t s = 0; s < strokes.size(); ++s)
      g.strokes[s].x0 = strokes[s][0], g.strokes[s].y0 = strokes[s][1], g.strokes[s].x1 = strokes[s][2],
      g.strokes[s].y1 = strokes[s][3];
  }

  // Midpoints of the strokes written so far into the core batch 3 (or the world batch 1).
  static std::vector<std::array<float, 2>> Midpoints(int batch = kOverlayCoreBatch) {
    std::vector<Vertex> v = Written(batch);
    std::vector<std::array<float, 2>> out;
    for (size_t i = 0; i + 3 < v.size(); i += 4)
      out.push_back({(v[i][0] + v[i + 1][0] + v[i + 2][0] + v[i + 3][0]) / 4.0f,
                     (v[i][1] + v[i + 1][1] + v[i + 2][1] + v[i + 3][1]) / 4.0f});
    return out;
  }
  // The colour of the first core vertex of stroke k.
  static std::array<float, 4> StrokeColour(size_t k) {
    Vertex v = Written(kOverlayCoreBatch)[4 * k];
    return {v[4], v[5], v[6], v[7]};
  }
  static void EmptyOverlay() {
    Batch(kOverlayCoreBatch)->used = 0;
    Batch(kOverlayCapBatch)->used = 0;
  }
};

}  // namespace ozu::test
