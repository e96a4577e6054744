/*
 * Builds the bytes of the built-in programs from compact descriptions. The first call of
 * BuiltinProgramCatalogue runs BuildCatalogue, which walks Programs() in order, finds the vertex
 * layout of an entry with LayoutOf, and encodes it with ElementArray and two calls of Container.
 * Container embeds the output of ConstantTable and ends with a short payload naming the GLSL
 * source to use. Writer does the big-endian storing, and its size() doubles as the current offset,
 * so the order of writes fixes the offsets stored in the headers. The result is kept in a function
 * static and handed out by reference.
 */
#include "shaders/shader_catalogue.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "shaders/shader_programs.h"
#include "vos/base/byte_order.h"
#include "vos/gpu/graphics_device.h"

namespace ozu {

namespace {

using vos::gpu::kDeclTypeFloat2;
using vos::gpu::kDeclTypeFloat3;
using vos::gpu::kDeclTypeFloat4;

// ---- Vertex layouts -----------------------------------------------------------------------------------------

struct Element {
  // Byte offset from the start of the vertex.
  uint16_t offset;
  uint32_t type;
  uint8_t usage;
};

// The stride equals the end of the last element: for the sprite layout, offset 16 plus three
// floats of 4 bytes gives 28. Adding an element means updating both.
struct LayoutDef {
  std::vector<Element> elements;
  uint32_t stride;
};

const LayoutDef& LayoutOf(VertexLayout layout) {
  using namespace vos::gpu;
  static const LayoutDef kGlow{{{0, kDeclTypeFloat4, kUsagePosition}, {16, kDeclTypeFloat4, kUsageColor}}, 32};
  static const LayoutDef kSprite{
      {{0, kDeclTypeFloat2, kUsagePosition}, {8, kDeclTypeFloat2, kUsageTexCoord}, {16, kDeclTypeFloat3, kUsageColor}},
      28};
  static const LayoutDef kGrid{{{0, kDeclTypeFloat3, kUsagePosition}, {12, kDeclTypeFloat4, kUsageColor}}, 28};
  static const LayoutDef kScreenQuad{{{0, kDeclTypeFloat2, kUsagePosition}, {8, kDeclTypeFloat2, kUsageTexCoord}},
                                     16};
  static const LayoutDef kStar{{{0, kDeclTypeFloat3, kUsagePosition}, {12, kDeclTypeFloat3, kUsageColor}}, 24};
  static const LayoutDef kNormal{{{0, kDeclTypeFloat3, kUsagePosition}, {12, kDeclTypeFloat3, kUsageNormal}}, 24};
  switch (layout) {
    case VertexLayout::kGlow: return kGlow;
    case VertexLayout::kSprite: return kSprite;
    case VertexLayout::kGrid: return kGrid;
    case VertexLayout::kScreenQuad: return kScreenQuad;
    case VertexLayout::kStar: return kStar;
    case VertexLayout::kNormal: return kNormal;
  }
  // Reached only with a value outside the enumeration.
  return kGlow;
}

// ---- Constant tables ----------------------------------------------------------------------------------------

struct Constant {
  const char* name;
  uint16_t set;  // 2 float4, 3 sampler
  // First register of the constant. Float registers and samplers are numbered separately, so
  // program 4 can have gScale2 at c3 and sampler s3 side by side.
  uint16_t index;
  // Registers occupied: 4 for a matrix, 1 for the other kinds.
  uint16_t count;
  uint16_t cls;  // 0 scalar, 1 vector, 3 matrix (columns), 4 object
  uint16_t type;  // 3 float, 12 sampler2D
  uint16_t rows;
  uint16_t columns;
};

// A matrix at `reg` takes reg to reg + 3; the world-view-projection at 0 fills c0..c3, so a
// further vertex constant would have to start at c4.
constexpr Constant Matrix(const char* name, uint16_t reg) { return {name, 2, reg, 4, 3, 3, 4, 4}; }
constexpr Constant Float(const char* name, uint16_t reg) { return {name, 2, reg, 1, 0, 3, 1, 1}; }
constexpr Constant Float2(const char* name, uint16_t reg) { return {name, 2, reg, 1, 1, 3, 1, 2}; }
constexpr Constant Float4(const char* name, uint16_t reg) { return {name, 2, reg, 1, 1, 3, 1, 4}; }
constexpr Constant Sampler(const char* name, uint16_t reg) { return {name, 3, reg, 1, 4, 12, 1, 1}; }

constexpr Constant kWorldViewProjection = Matrix("worldViewProjection", 0);

// ---- Literal constants (registers c252..c255 of the stage, 16 floats) ----------------------------------------

using Literals = std::array<float, 16>;

// Four floats fill one register, so the first four belong to c252 and the last four to c255. Here
// c253 holds -pi and 2 pi, and c254 starts with 1 / (2 pi * 750) and 750. The GLSL sources spell
// such numbers out themselves, so a change to a table here has to be repeated there.
constexpr Literals kCurvedTransform = {0, 0, 0, 0, -3.14159274f, 6.28318548f, 0, 0,
                                       0.000212206578f, 750, 0, 0.5f, -320, -180, 320, 180};
// 1/1280 and -1/720 with a bias of 0.5: x from -640 to 640 maps to 0..1, and y from 360 down to
// -360 maps to 0..1.
constexpr Literals kGridImageTransform = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.000781250012f, -0.00138888892f, 0.5f, 0};
constexpr Literals kGridWarpTransform = {0, 0, 0, 0, 0, 0, 0, 0, -1, 1, -0.000250000012f, 0.000250000012f, -2, 0, 0, 0};
constexpr Literals kFlatGlowTransform = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
constexpr Literals LastRegister(float x, float y, float z, float w) { return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, x, y, z, w}; }
constexpr Literals kPixelOne = LastRegister(1, 0, 0, 0);
constexpr Literals kPixel2 = LastRegister(16, 1, 0, 0);
constexpr Literals kPixel4 = LastRegister(0, 0.03125f, 1, 0);
constexpr Literals kPixel8 = LastRegister(1, 2, 4, 0);
constexpr Literals kPixel9 = LastRegister(0.200000003f, 0, 0, 0);
// 0.0131578948 is 1/76, and 76 is the sum of the 25 weights in the source of pixel 10.
constexpr Literals kPixel10 = LastRegister(2, 0.0131578948f, 16, 4);
constexpr Literals kPixel11 = LastRegister(0.333000004f, 0, 0, 0);
constexpr Literals kPixel13 = LastRegister(4, 0, 0, 0);
constexpr Literals kPixel17 = LastRegister(0.125f, 0.5f, 0, 0);
constexpr Literals kPixel18 = {0, 1, -2, 0.5f, -0.0500000007f, 0.25f, 0.150000006f, -0.25f,
                               0.0500000007f, -0.25f, -0.150000006f, 0.25f, -0.0500000007f, 0.150000006f,
                               0.0500000007f, -0.150000006f};

// ---- Stages and programs ------------------------------------------------------------------------------------

struct Stage {
  // Vertex and pixel ids are counted apart: program 19 pairs vertex id 8 with pixel id 0. The id
  // is not the program number.
  uint32_t program_id;  // the GLSL the device compiles (programs sharing a container share the id)
  std::vector<Constant> constants;
  // Null when the stage has no literals; Container then leaves out the literal block and the 64
  // literal bytes.
  const Literals* literals;
  // A minimum: Container pads with zeros up to it but does not cut a longer container.
  uint32_t size;           // container bytes
  // The two stages of a program must give the same number, since the pixel stage reads what the
  // vertex stage passes on.
  uint32_t interpolators;  // values passed from the vertex to the pixel stage
};

struct ProgramDef {
  VertexLayout layout;
  Stage vs;
  Stage ps;
};

const std::vector<ProgramDef>& Programs() {
  using L = VertexLayout;
  const auto wvp = std::vector<Constant>{kWorldViewProjection};
  const auto none = std::vector<Constant>{};
  // Vertex containers shared by several programs.
  const Stage curved_glow{0, wvp, &kCurvedTransform, 576, 2};
  const Stage flat_glow{8, wvp, &kFlatGlowTransform, 468, 2};
  const Stage screen_quad{3, none, nullptr, 240, 1};
  const Stage flat_colour{14, wvp, nullptr, 332, 1};
  // Pixel containers shared by two programs.
  const Stage glow_falloff{0, none, &kPixelOne, 316, 2};
  const Stage glow_faded{1, none, &kPixelOne, 328, 2};
  const Stage sprite_squared{24, {Sampler("textureSampler0", 0)}, nullptr, 252, 2};
  // The position in this list is the program number used by BuiltinProgramCatalogue and the record
  // table, so entries must not be moved. The entries copy the shared stages above, while their
  // literal pointers refer to the constants at namespace scope, which outlive the list.
  static const std::vector<ProgramDef> programs = {
      /* 0 */ {L::kGlow, curved_glow, glow_falloff},
      /* 1 */ {L::kGlow, curved_glow, glow_faded},
      /* 2 */ {L::kGrid, {2, wvp, &kGridImageTransform, 448, 2}, {2, {Sampler("s0", 0)}, &kPixel2, 388, 2}},
      /* 3 */ {L::kScreenQuad, screen_quad, {3, {Sampler("textureSampler0", 0)}, nullptr, 224, 1}},
      /* 4 */
      {L::kScreenQuad, screen_quad,
       {4,
        {Float("gExposure", 0), Float("gScale2", 3), Float("gScale3", 4), Float("gScale4", 5), Float4("gCap", 6),
         Sampler("s2", 2), Sampler("s3", 3), Sampler("s4", 4)},
        &kPixel4, 692, 1}},
      /* 5 */
      {L::kScreenQuad, screen_quad,
       {5,
        {Float2("gBgContrast", 0), Float2("gFgContrast", 1), Float("gExposure", 2), Float4("gShadow", 3),
         Sampler("sBgImage", 0), Sampler("sBgBloom", 1), Sampler("sFgImage", 2), Sampler("sFgBloom", 3)},
        &kPixelOne, 908, 1}},
      /* 6 */
      {L::kScreenQuad, screen_quad,
       {6, {Float4("gConstA", 0), Float4("gConstB", 1), Sampler("s0", 0)}, nullptr, 644, 1}},
      /* 7 */
      {L::kScreenQuad, screen_quad,
       {7, {Float4("gConstA", 0), Float4("gConstB", 1), Sampler("s0", 0)}, nullptr, 644, 1}},
      /* 8 */ {L::kGlow, flat_glow, {8, none, &kPixel8, 364, 2}},
      /* 9 */ {L::kScreenQuad, screen_quad, {9, {Sampler("s0", 0)}, &kPixel9, 424, 1}},
      /* 10 */ {L::kScreenQuad, screen_quad, {10, {Sampler("s0", 0)}, &kPixel10, 940, 1}},
      /* 11 */
      {L::kScreenQuad, screen_quad,
       {11, {Float("gThreshold", 0), Float("gScale", 1), Sampler("textureSampler0", 0)}, &kPixel11, 476, 1}},
      /* 12 */ {L::kNormal, {12, wvp, nullptr, 296, 0}, {12, {Float4("gColour", 0)}, nullptr, 200, 0}},
      /* 13 */ {L::kScreenQuad, screen_quad, {13, {Sampler("s0", 0)}, &kPixel13, 400, 1}},
      /* 14 */ {L::kStar, flat_colour, {14, {Sampler("textureSampler0", 0)}, nullptr, 236, 1}},
      /* 15 */
      {L::kScreenQuad, screen_quad, {15, {Float4("gConst", 0), Sampler("s0", 0), Sampler("s1", 1)}, nullptr, 304, 1}},
      /* 16 */ {L::kGrid, {16, none, &kGridWarpTransform, 368, 1}, {16, {Sampler("s0", 0)}, nullptr, 212, 1}},
      /* 17 */ {L::kGlow, curved_glow, {17, none, &kPixel17, 264, 2}},
      /* 18 */ {L::kGrid, flat_colour, {18, {Sampler("s0", 0)}, &kPixel18, 784, 1}},
      /* 19 */ {L::kGlow, flat_glow, glow_falloff},
      /* 20 */
      {L::kScreenQuad, screen_quad,
       {20,
        {Float4("gConstA", 0), Float4("gConstB", 1), Sampler("s0", 0), Sampler("s1", 1), Sampler("s2", 2),
         Sampler("s3", 3), Sampler("s4", 4), Sampler("s5", 5)},
        nullptr, 532, 1}},
      /* 21 */
      {L::kScreenQuad, screen_quad,
       {21,
        {Float4("gConstA", 0), Float4("gConstB", 1), Sampler("s0", 0), Sampler("s1", 1), Sampler("s2", 2),
         Sampler("s3", 3), Sampler("s4", 4)},
        nullptr, 484, 1}},
      /* 22 */ {L::kGlow, flat_glow, glow_faded},
      /* 23 */ {L::kSprite, {23, wvp, nullptr, 368, 2}, {23, {Sampler("textureSampler0", 0)}, nullptr, 228, 2}},
      /* 24 */ {L::kSprite, {24, wvp, &kCurvedTransform, 592, 2}, sprite_squared},
      /* 25 */ {L::kSprite, {25, wvp, nullptr, 368, 2}, sprite_squared},
  };
  return programs;
}

// ---- Writers ------------------------------------------------------------------------------------------------

class Writer {
 public:
  size_t size() const { return bytes_.size(); }
  void Word(uint32_t v) {
    // Keeps an offset rather than a pointer, because resize may move the buffer.
    size_t at = bytes_.size();
    bytes_.resize(at + 4);
    vos::StoreBE<uint32_t>(&bytes_[at], v);
  }
  void Half(uint16_t v) {
    size_t at = bytes_.size();
    bytes_.resize(at + 2);
    vos::StoreBE<uint16_t>(&bytes_[at], v);
  }
  void Float(float v) { Word(std::bit_cast<uint32_t>(v)); }
  // A zero-terminated text padded with 0xAB to a word boundary.
  void Text(const char* text) {
    // The terminator counts towards the length: "vs_3_0" takes 7 bytes and one byte of 0xAB, 8 in
    // all. Padding is measured from the start of this writer's own buffer.
    size_t n = std::strlen(text) + 1;
    bytes_.insert(bytes_.end(), text, text + n);
    while (bytes_.size() % 4) bytes_.push_back(0xAB);
  }
  // Overwrites four bytes already written; it does not grow the buffer.
  void PatchWord(size_t at, uint32_t v) { vos::StoreBE<uint32_t>(&bytes_[at], v); }
  // The maximum keeps a buffer already longer than n from being truncated.
  void PadTo(size_t n) { bytes_.resize(std::max(n, bytes_.size()), 0); }
  void Append(const std::vector<uint8_t>& other) { bytes_.insert(bytes_.end(), other.begin(), other.end()); }
  // Moves the bytes out, so it has to be the last use of the writer.
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// The constant table (standard shader constant-table layout): header, the records sorted by name, then per
// record its name and type, then the creator and target texts. Offsets count from the table's start.
std::vector<uint8_t> ConstantTable(std::vector<Constant> constants, bool vertex) {
  // Sorts the function's own copy, leaving the lists in Programs() as they are. strcmp compares
  // byte values: program 11 comes out as gScale, gThreshold, textureSampler0.
  std::sort(constants.begin(), constants.end(),
            [](const Constant& a, const Constant& b) { return std::strcmp(a.name, b.name) < 0; });
  constexpr uint32_t kHeader = 28, kRecord = 20;
  Writer names_and_types;
  std::vector<uint32_t> name_offsets, type_offsets;
  // Names and types are collected in a separate writer but will follow the records, so their
  // offsets start at this base. With only worldViewProjection the base is 28 + 20 = 48; the name
  // takes 20 bytes, its type starts at 68 and takes 16, and the creator text starts at 84. The
  // base is a multiple of four, so the padding of the separate writer still holds in the final
  // table.
  uint32_t base = kHeader + kRecord * uint32_t(constants.size());
  for (const Constant& c : constants) {
    name_offsets.push_back(base + uint32_t(names_and_types.size()));
    names_and_types.Text(c.name);
    type_offsets.push_back(base + uint32_t(names_and_types.size()));
    names_and_types.Half(c.cls);
    names_and_types.Half(c.type);
    names_and_types.Half(c.rows);
    names_and_types.Half(c.columns);
    names_and_types.Half(1);  // elements
    names_and_types.Half(0);  // members
    names_and_types.Word(0);  // member info
  }
  uint32_t creator = base + uint32_t(names_and_types.size());
  // Repeats the rounding done by Writer::Text: 10 characters and a terminator are 11 bytes,
  // rounded up to 12. The two must stay in step, or the target offset points into the wrong place.
  uint32_t target = creator + uint32_t((std::strlen(kConstantTableCreator) + 1 + 3) & ~size_t(3));
  Writer t;
  t.Word(kHeader);
  t.Word(creator);
  // The version word: 0xFFFE for a vertex shader or 0xFFFF for a pixel shader, then 3.0.
  t.Word(vertex ? 0xFFFE0300 : 0xFFFF0300);
  t.Word(uint32_t(constants.size()));
  // Offset of the records, which follow the header directly; hence the same value as the header
  // size.
  t.Word(kHeader);
  t.Word(0);  // flags
  t.Word(target);
  for (size_t i = 0; i < constants.size(); ++i) {
    const Constant& c = constants[i];
    t.Word(name_offsets[i]);
    t.Half(c.set);
    t.Half(c.index);
    t.Half(c.count);
    t.Half(0);
    t.Word(type_offsets[i]);
    t.Word(0);  // no default value
  }
  // Must come straight after the records, since the offsets stored in them were computed for this
  // position.
  t.Append(names_and_types.take());
  t.Text(kConstantTableCreator);
  t.Text(vertex ? "vs_3_0" : "ps_3_0");
  return t.take();
}

// A container: header, constant-table block, literal block, descriptor, then the code part (literals, our
// program id, zeros up to the catalogue size).
std::vector<uint8_t> Container(const Stage& stage, bool vertex, const LayoutDef& layout) {
  Writer w;
  // Nine header words, 0x24 bytes, reserved here and patched at the end once the offsets are
  // known. The words that are not patched stay 0.
  for (int i = 0; i < 9; ++i) w.Word(0);
  std::vector<uint8_t> table = ConstantTable(stage.constants, vertex);
  w.Word(uint32_t(table.size()));
  w.Append(table);
  // Stays 0 in the header when the stage has no literals.
  uint32_t literal_block = 0;
  if (stage.literals) {
    literal_block = uint32_t(w.size());
    w.Word(0);
    w.Word(1);
    w.Word(0);
    w.Word(0);
    w.Word(20);
    // First register in the upper half, number of floats in the lower. 508 is 256 + 252: the pixel
    // stage's c252 is counted after 256 vertex registers.
    w.Word((uint32_t(vertex ? 252 : 508) << 16) | 16);
    w.Word(0);  // offset into the code part
    w.Word(0);
    w.Word(0);
    w.Word(0);
  }
  uint32_t descriptor = uint32_t(w.size());
  // Where the payload starts within the code part: after the 16 literals of 4 bytes (0x40), or at
  // the start without them.
  uint32_t micro_offset = stage.literals ? 0x40 : 0;
  // Three words: magic, stage and program id. The writes after the literals must match this size.
  constexpr uint32_t kPayloadBytes = 12;
  w.Word(micro_offset);
  w.Word(kPayloadBytes);
  for (int i = 0; i < 4; ++i) w.Word(0);  // program-control words
  if (vertex) {
    w.Word(1);
    w.Word(uint32_t(layout.elements.size()));
    w.Word(stage.interpolators);
    w.Word(0x290);
    // One word per vertex element: its index in the low bits and its usage from bit 12. The
    // element count written above tells how many follow.
    for (size_t i = 0; i < layout.elements.size(); ++i) w.Word(uint32_t(i) | (uint32_t(layout.elements[i].usage) << 12));
    for (uint32_t i = 0; i < stage.interpolators; ++i) w.Word(i);
    // Numbers on from the elements: two elements and two interpolators give 2 and 3.
    for (uint32_t i = 0; i < stage.interpolators; ++i) w.Word(i + uint32_t(layout.elements.size()));
  } else {
    // A mask with one bit per interpolator: 2 gives binary 11, and 0 gives an empty mask.
    w.Word((1u << stage.interpolators) - 1);
    w.Word(1);
    for (uint32_t i = 0; i < stage.interpolators; ++i) w.Word(i);
  }
  // The code part starts here, and the literals must be its first bytes because the literal block
  // gives offset 0. For the vertex stage of program 0 this is 36 + 4 + 104 + 40 + 64 = 248.
  uint32_t descriptive = uint32_t(w.size());
  if (stage.literals)
    for (float f : *stage.literals) w.Float(f);
  w.Word(vos::gpu::kShaderPayloadMagic);
  w.Word(vertex ? 0 : 1);
  w.Word(stage.program_id);
  // Padding has to come before the patches, as the length of the code part is taken from the final
  // size: 576 - 248 = 328 for the vertex stage of program 0.
  w.PadTo(stage.size);
  w.PatchWord(0, vertex ? vos::gpu::kVertexShaderContainer : vos::gpu::kPixelShaderContainer);
  w.PatchWord(4, descriptive);
  w.PatchWord(8, uint32_t(w.size()) - descriptive);
  w.PatchWord(16, kContainerConstantTableOffset);
  w.PatchWord(20, literal_block);
  w.PatchWord(24, descriptor);
  return w.take();
}

// Twelve bytes per element and twelve for the end marker, so a layout of two elements gives 36
// bytes. Every element reads from stream 0.
std::vector<uint8_t> ElementArray(const LayoutDef& layout) {
  Writer w;
  for (const Element& e : layout.elements) {
    w.Half(0);  // stream
    w.Half(e.offset);
    w.Word(e.type);
    w.Word(uint32_t(e.usage) << 16);  // method 0, usage, usage index 0, reserved 0
  }
  w.Half(vos::gpu::kElementEndStream);
  w.Half(0);
  w.Word(vos::gpu::kDeclTypeUnused);
  w.Word(0);
  return w.take();
}

std::vector<BuiltinProgramData> BuildCatalogue() {
  std::vector<BuiltinProgramData> out;
  for (const ProgramDef& p : Programs()) {
    const LayoutDef& layout = LayoutOf(p.layout);
    // Both containers get the same layout, but Container uses it only for the vertex stage.
    out.push_back({p.layout, layout.stride, ElementArray(layout), Container(p.vs, true, layout),
                   Container(p.ps, false, layout)});
  }
  return out;
}

}  // namespace

const BuiltinProgramData& BuiltinProgramCatalogue(int k) {
  static const std::vector<BuiltinProgramData> catalogue = BuildCatalogue();
  // at() throws std::out_of_range for a bad number; a negative k becomes a huge index and throws
  // too. The returned reference stays valid after the call.
  return catalogue.at(size_t(k));
}

}  // namespace ozu
