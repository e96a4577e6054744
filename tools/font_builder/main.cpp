// Compiles the vector font's readable source (data/font/glyphs.txt) into the game's glyph records, written as a
// C++ source of the image's initial glyph data.
//
//   font_builder --out <glyphs .cpp> <glyphs.txt>
//
// Source lines:
//   <code> <width> | x,y x,y ... | x,y ...     a glyph: polylines separated by '|', each point x,y with x in units
//                                                of the width (0 left, 1 right) and y downwards (0 top of a
//                                                capital, 1 the base line)
//   <code> = <base> <mark> ...                  a glyph made of a base glyph's strokes and marks
//   mark <name> | x,y x,y ...                   strokes of a mark (accent) that glyphs can add
// <code> is one printable ASCII character, "space", or 0xNN ('#' starts a comment line, so that glyph is
// written 0x23).
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kGlyphCount = 123;
constexpr int kMaxStrokes = 21;  // the 22nd slot is the end marker

using Stroke = std::array<float, 4>;
struct Glyph {
  int code;
  float width;
  std::vector<Stroke> strokes;
};

bool ParseCode(const std::string& token, int* code) {
  if (token == "space") {
    *code = ' ';
    return true;
  }
  if (token.size() == 1 && token[0] > ' ' && token[0] < 127) {
    *code = uint8_t(token[0]);
    return true;
  }
  if (token.size() == 4 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    char* end = nullptr;
    long v = std::strtol(token.c_str() + 2, &end, 16);
    if (*end == 0 && v >= 1 && v <= 255) {
      *code = int(v);
      return true;
    }
  }
  return false;
}

// Polylines after the first '|' of a line, as strokes.
bool ParsePolylines(const std::string& rest, std::vector<Stroke>* strokes, std::string* error) {
  std::stringstream parts(rest);
  std::string part;
  while (std::getline(parts, part, '|')) {
    std::stringstream points(part);
    std::string p;
    bool have = false;
    float px = 0, py = 0;
    int count = 0;
    while (points >> p) {
      float x, y;
      char comma;
      std::stringstream ps(p);
      if (!(ps >> x >> comma >> y) || comma != ',' || !ps.eof()) {
        *error = "bad point '" + p + "'";
        return false;
      }
      if (have) strokes->push_back({px, py, x, y});
      px = x;
      py = y;
      have = true;
      ++count;
    }
    if (count == 1) {
      *error = "a polyline needs two points";
      return false;
    }
  }
  return true;
}

// The glyphs read so far, the index of each code among them, and the marks that later glyphs can add.
struct Font {
  std::vector<Glyph> glyphs;
  std::map<int, size_t> by_code;
  std::map<std::string, std::vector<Stroke>> marks;
};

// "mark <name> | x,y ...": a mark's strokes, kept under its name.
bool ReadMark(const std::string& line, std::stringstream& words, size_t after_code, Font& font, std::string* error) {
  std::string name;
  words >> name;
  size_t bar = line.find('|', after_code);
  std::vector<Stroke> strokes;
  std::string why;
  if (name.empty() || bar == std::string::npos || !ParsePolylines(line.substr(bar + 1), &strokes, &why)) {
    *error = "bad mark: " + why;
    return false;
  }
  font.marks[name] = strokes;
  return true;
}

// "<code> = <base> <mark> ...": the base glyph's width and strokes, then each mark's strokes.
bool ComposeGlyph(std::stringstream& words, Font& font, Glyph* g, std::string* error) {
  std::string base_token, mark;
  int base = 0;
  if (!(words >> base_token) || !ParseCode(base_token, &base) || !font.by_code.count(base)) {
    *error = "a composed glyph needs a base glyph given before it";
    return false;
  }
  const Glyph& b = font.glyphs[font.by_code[base]];
  g->width = b.width;
  g->strokes = b.strokes;
  while (words >> mark) {
    if (!font.marks.count(mark)) {
      *error = "unknown mark '" + mark + "'";
      return false;
    }
    g->strokes.insert(g->strokes.end(), font.marks[mark].begin(), font.marks[mark].end());
  }
  return true;
}

// "<code> <width> | x,y ...": a positive width, then the polylines (a glyph may have none).
bool DrawGlyph(const std::string& width, const std::string& line, size_t after_code, Glyph* g, std::string* error) {
  std::stringstream ws(width);
  if (!(ws >> g->width) || !ws.eof() || !(g->width > 0.0f)) {
    *error = "a glyph needs a positive width";
    return false;
  }
  size_t bar = line.find('|', after_code);
  return bar == std::string::npos || ParsePolylines(line.substr(bar + 1), &g->strokes, error);
}

// One source line: nothing for a blank or comment line, else a mark or a glyph, each code given once.
bool ReadLine(const std::string& line, Font& font, std::string* error) {
  std::stringstream words(line);
  std::string first;
  if (!(words >> first) || first[0] == '#') return true;
  // Polylines start at the first bar after the code.
  size_t after_code = line.find(first) + first.size();
  if (first == "mark") return ReadMark(line, words, after_code, font, error);
  Glyph g;
  if (!ParseCode(first, &g.code)) {
    *error = "bad character code '" + first + "'";
    return false;
  }
  if (font.by_code.count(g.code)) {
    *error = "character '" + first + "' given twice";
    return false;
  }
  std::string second;
  words >> second;
  if (second == "=" ? !ComposeGlyph(words, font, &g, error) : !DrawGlyph(second, line, after_code, &g, error))
    return false;
  if (g.strokes.size() > size_t(kMaxStrokes)) {
    *error = "more than 21 strokes";
    return false;
  }
  font.by_code[g.code] = font.glyphs.size();
  font.glyphs.push_back(g);
  return true;
}

// The whole source, then the checks of the whole font; a fault is said with its line (the last for the font's).
bool ReadFont(const std::string& source, std::ifstream& in, Font& font) {
  std::string line, error;
  int number = 0;
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), number, why.c_str());
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!ReadLine(line, font, &error)) return fail(error);
  }
  if (font.glyphs.empty() || font.glyphs[0].code != ' ' || !font.glyphs[0].strokes.empty())
    return fail("the first glyph must be the space (it draws every code without a glyph)");
  if (font.glyphs.size() > size_t(kGlyphCount)) return fail("more than 123 glyphs");
  return true;
}

// The glyph records as a C++ source, padded to the table's size with blank records.
bool WriteGlyphSource(const std::string& out_path, const std::string& source, const std::vector<Glyph>& glyphs) {
  std::ofstream out(out_path);
  out << "// Written by font_builder from " << source << "; do not edit.\n"
      << "#include \"effects/font_glyph_tables.h\"\n\nnamespace ozu {\n\n"
      << "const AuthoredGlyph kAuthoredGlyphs[kGlyphCount] = {\n";
  char buffer[160];
  for (const Glyph& g : glyphs) {
    std::snprintf(buffer, sizeof buffer, "%.9ef", g.width);
    out << "    {" << g.code << ", " << buffer << ", " << g.strokes.size() << ", {";
    for (const Stroke& s : g.strokes) {
      std::snprintf(buffer, sizeof buffer, "{%.9ef, %.9ef, %.9ef, %.9ef}, ", s[0], s[1], s[2], s[3]);
      out << buffer;
    }
    out << "}},\n";
  }
  // Unused records: blank glyphs of code 0, which no text draws.
  for (size_t i = glyphs.size(); i < size_t(kGlyphCount); ++i) out << "    {0, 0.5f, 0, {}},\n";
  out << "};\n\n}  // namespace ozu\n";
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", out_path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_path, source;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) out_path = argv[++i];
    else source = a;
  }
  if (out_path.empty() || source.empty()) {
    std::fprintf(stderr, "usage: %s --out <glyphs .cpp> <glyphs.txt>\n", argv[0]);
    return 2;
  }
  std::ifstream in(source);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", source.c_str());
    return 1;
  }
  Font font;
  if (!ReadFont(source, in, font)) return 1;
  return WriteGlyphSource(out_path, source, font.glyphs) ? 0 : 1;
}
