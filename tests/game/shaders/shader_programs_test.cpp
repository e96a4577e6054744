// Program records, creation, selection and release; the catalogue's containers byte by byte.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shaders/graphics_device_handle.h"
#include "shaders/shader_catalogue.h"
#include "shaders/shader_programs.h"
#include "support/gpu_fixture.h"
#include "vos/crt/startup.h"
#include "vos/gpu/graphics_device.h"
#include "vos/gpu/shader_library.h"
#include "vos/ppc/function_registry.h"

namespace {

using namespace ozu;
using ozu::test::DeviceTest;
using ozu::test::LogCapture;
using vos::gpu::GraphicsResource;

// Fixture for programs built from guest memory. A test calls Start first, then either
// BuildBuiltinShaders for the whole set or Copy and Create for one record, and judges the outcome
// by the record's three handles and by the calls the recorder kept.
class ShaderProgramTest : public DeviceTest {
 protected:
  void Start(bool gl) {
    // With gl false the calls land in the recorder; with true they reach real OpenGL. The device
    // must also be stored in the global, because SelectShaderProgram takes only a record and has
    // no other way to be given it.
    MakeDevice(gl);
    *g_graphics_device = device;
  }
  // Guest copies of program k's inputs.
  struct Inputs {
    // The first three are guest addresses; stride is a plain byte count taken straight from the
    // catalogue.
    uint32_t elements, vs, ps, stride;
  };
  // Each call allocates fresh guest blocks, so a test can corrupt its copy without changing the
  // catalogue entry that other tests read.
  Inputs Copy(int k) {
    const BuiltinProgramData& p = BuiltinProgramCatalogue(k);
    auto copy = [&](const std::vector<uint8_t>& bytes) {
      uint32_t a = machine.heap().Alloc(uint32_t(bytes.size()));
      std::memcpy(vos::GuestToHost(a), bytes.data(), bytes.size());
      return a;
    };
    return {copy(p.elements), copy(p.vertex_container), copy(p.pixel_container), p.stride};
  }
  // The element array goes in as a host pointer, the two containers as guest addresses. The tests
  // that call this expect 0 for a refusal at any step, so they look at the handles to see how far
  // creation got.
  uint32_t Create(ShaderProgram* record, const Inputs& in) {
    return CreateShaderProgram(ctx, record, vos::GuestToHost<vos::gpu::VertexElement>(in.elements), in.vs, in.ps,
                               in.stride);
  }
};

// Every record gets three handles, the never-selected programs included, and links with its layout's stride.
TEST_F(ShaderProgramTest, StartUpFillsAllRecordsThroughTheRecordingBackend) {
  Start(false);
  BuildBuiltinShaders(ctx);
  for (int k = 0; k < kBuiltinProgramCount; ++k) {
    const ShaderProgram* p = BuiltinProgram(k);
    EXPECT_NE(p->vertex_declaration.get(), 0u) << k;
    EXPECT_NE(p->vertex_shader.get(), 0u) << k;
    EXPECT_NE(p->pixel_shader.get(), 0u) << k;
  }
  auto links = recorder->CallsNamed("Link");
  // This has to be an ASSERT: the loop below indexes links by program number and would run past
  // the end if a link were missing.
  ASSERT_EQ(links.size(), 26u);
  // Strides in bytes, indexed by program. They follow from the layouts tested further down: a glow
  // vertex has its second four-float element at offset 16, so it ends at 32.
  const uint32_t strides[26] = {32, 32, 28, 16, 16, 16, 16, 16, 32, 16, 16, 16, 24,
                                16, 24, 16, 28, 32, 28, 32, 16, 16, 32, 28, 28, 28};
  for (int k = 0; k < 26; ++k) EXPECT_EQ(links[size_t(k)].args[2], strides[k]) << k;
  // There are only six different layouts, yet 26 declarations are expected: each record creates
  // its own and none are shared.
  EXPECT_EQ(recorder->Count("GraphicsDevice::CreateVertexDeclaration"), 26u);
}

TEST_F(ShaderProgramTest, StartUpFillsAllRecordsOnRealGl) {
  // Capturing starts before the device is made, so a GL error raised while creating it fails the
  // test too. The log checks also cover linking, which the handle checks do not look at.
  LogCapture log;
  Start(true);
  BuildBuiltinShaders(ctx);
  for (int k = 0; k < kBuiltinProgramCount; ++k) {
    const ShaderProgram* p = BuiltinProgram(k);
    EXPECT_NE(p->vertex_declaration.get(), 0u) << k;
    EXPECT_NE(p->vertex_shader.get(), 0u) << k;
    EXPECT_NE(p->pixel_shader.get(), 0u) << k;
  }
  EXPECT_FALSE(log.Contains("failed to compile")) << testing::PrintToString(log.lines());
  EXPECT_FALSE(log.Contains("failed to link")) << testing::PrintToString(log.lines());
  EXPECT_FALSE(log.Contains("GL error")) << testing::PrintToString(log.lines());
}

TEST_F(ShaderProgramTest, ARecordIsFilledOnlyOnce) {
  Start(false);
  auto in = Copy(19);
  ShaderProgram* record = machine.New<ShaderProgram>();
  // Only the last of the three handles is preset. One nonzero field is enough to make creation
  // leave the record alone, and the two zeros must stay zero rather than being filled in around
  // it.
  record->pixel_shader = 0x1234u;
  // Making the device records calls of its own; clearing them makes the empty list below speak for
  // Create alone.
  recorder->Clear();
  EXPECT_EQ(Create(record, in), 0u);
  EXPECT_EQ(record->vertex_declaration.get(), 0u);
  EXPECT_EQ(record->vertex_shader.get(), 0u);
  EXPECT_EQ(record->pixel_shader.get(), 0x1234u);
  EXPECT_TRUE(recorder->calls().empty());
}

TEST_F(ShaderProgramTest, RefusedDeclarationLeavesThreeZerosAndCreatesNoShader) {
  Start(false);
  auto in = Copy(0);
  // The declaration is the first of the three steps, so refusing it must stop the other two from
  // being tried at all, not merely leave their handles at zero.
  recorder->refuse_declarations = true;
  ShaderProgram* record = machine.New<ShaderProgram>();
  EXPECT_EQ(Create(record, in), 0u);
  EXPECT_EQ(record->vertex_declaration.get(), 0u);
  EXPECT_EQ(record->vertex_shader.get(), 0u);
  EXPECT_EQ(record->pixel_shader.get(), 0u);
  EXPECT_EQ(recorder->Count("GraphicsDevice::CreateVertexShader"), 0u);
  EXPECT_EQ(recorder->Count("GraphicsDevice::CreatePixelShader"), 0u);
}

TEST_F(ShaderProgramTest, RefusedPixelShaderKeepsTheFirstTwoAndDoesNotLink) {
  Start(false);
  auto in = Copy(5);
  // The pixel shader is the last step. A failure there is not rolled back: the declaration and
  // vertex shader stay in the record, and only the link, which goes through Bind, is skipped.
  recorder->refuse_pixel_shaders = true;
  ShaderProgram* record = machine.New<ShaderProgram>();
  EXPECT_EQ(Create(record, in), 0u);
  EXPECT_NE(record->vertex_declaration.get(), 0u);
  EXPECT_NE(record->vertex_shader.get(), 0u);
  EXPECT_EQ(record->pixel_shader.get(), 0u);
  EXPECT_EQ(recorder->Count("GraphicsVertexShader::Bind"), 0u);
}

TEST_F(ShaderProgramTest, MalformedContainerIsRefusedWithAMessage) {
  Start(false);
  auto in = Copy(3);
  // This overwrites the first word of the pixel container, which CheckContainer expects to be
  // 0x102A1100. The rest stays intact, so that word alone causes the refusal.
  vos::StoreBE<uint32_t>(vos::GuestToHost(in.ps), 0xDEADBEEF);
  LogCapture log;
  ShaderProgram* record = machine.New<ShaderProgram>();
  EXPECT_EQ(Create(record, in), 0u);
  EXPECT_EQ(record->pixel_shader.get(), 0u);
  EXPECT_TRUE(log.Contains("malformed"));
}

TEST_F(ShaderProgramTest, SelectingTwiceIssuesTheThreeCallsTwice) {
  Start(false);
  BuildBuiltinShaders(ctx);
  // Start-up calls are dropped so that exactly six remain: three for each selection. Selecting the
  // program that is already current is not skipped.
  recorder->Clear();
  const ShaderProgram* p = BuiltinProgram(22);
  SelectShaderProgram(p);
  SelectShaderProgram(p);
  const auto& calls = recorder->calls();
  ASSERT_EQ(calls.size(), 6u);
  const char* names[3] = {"GraphicsDevice::SetVertexDeclaration", "GraphicsDevice::SetVertexShader",
                          "GraphicsDevice::SetPixelShader"};
  uint32_t handles[3] = {p->vertex_declaration, p->vertex_shader, p->pixel_shader};
  // The index modulo 3 folds the second selection onto the first: call 4 gives 1 and must again be
  // SetVertexShader with the same handle.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(calls[i].name, names[i % 3]);
    EXPECT_EQ(calls[i].args[0], device);
    EXPECT_EQ(calls[i].args[1], handles[i % 3]);
  }
}

TEST_F(ShaderProgramTest, SelectingAFailedProgramPassesZeroHandlesUnchanged) {
  Start(false);
  // A new record holds three zeros, which is also what a refused declaration leaves behind, so it
  // stands in for a failed program.
  ShaderProgram* empty = machine.New<ShaderProgram>();
  recorder->Clear();
  SelectShaderProgram(empty);
  ASSERT_EQ(recorder->calls().size(), 3u);
  for (const auto& call : recorder->calls()) EXPECT_EQ(call.args[1], 0u);
  // No vertex data is written between the two calls; the draw is issued only so that the recorder
  // captures which shaders were bound at that moment.
  vos::gpu::GraphicsDevice::BeginVertices(device, vos::gpu::kPrimitiveQuadList, 4, 32);
  vos::gpu::GraphicsDevice::EndVertices(device);
  EXPECT_EQ(recorder->last_draw_state().vertex_shader_id, 0u);
  EXPECT_EQ(recorder->last_draw_state().pixel_shader_id, 0u);
}

// Static initialisation registers one destructor per record; exit releases program 25 first, program 0 last.
TEST_F(ShaderProgramTest, ExitReleasesEveryHandleOnceInReverseOrder) {
  Start(false);
  // The initialiser is looked up by name and run as guest code, since it is what queues the 26
  // destructors. Without it RunAtexit would find none of them and no handle would be released.
  uint32_t init = vos::FunctionRegistry::Get().Require("InitShaderPrograms");
  vos::CallGuest(ctx, init);
  EXPECT_EQ(vos::crt::PendingAtexitCount(), 26u);
  BuildBuiltinShaders(ctx);
  recorder->Clear();
  vos::crt::RunAtexit(ctx);
  auto releases = recorder->CallsNamed("GraphicsResource::Release");
  // 26 records with three handles each make 78 releases.
  ASSERT_EQ(releases.size(), 78u);
  // The running index i consumes three releases per record: program 25 must own releases 0 to 2
  // and program 0 releases 75 to 77. The comparison relies on the records still holding their
  // handle values after the destructors have run.
  for (int k = 25, i = 0; k >= 0; --k) {
    const ShaderProgram* p = BuiltinProgram(k);
    EXPECT_EQ(releases[size_t(i++)].args[0], p->vertex_declaration.get()) << k;
    EXPECT_EQ(releases[size_t(i++)].args[0], p->vertex_shader.get()) << k;
    EXPECT_EQ(releases[size_t(i++)].args[0], p->pixel_shader.get()) << k;
  }
  // The order check alone would pass if two records held the same handle and released it twice.
  // Requiring 78 different values rules that out, even for programs such as 24 and 25 whose pixel
  // containers are identical.
  std::set<uint64_t> distinct;
  for (const auto& r : releases) distinct.insert(r.args[0]);
  EXPECT_EQ(distinct.size(), 78u);
}

// ---- The catalogue's data ----------------------------------------------------------------------------------------

struct ExpectedConstant {
  // One row of a container's constant table. Set is 2 for float registers and 3 for samplers; reg
  // is the first register and count how many are used, so a matrix takes 4. Rows are compared by
  // position, and the tables are sorted by name: gCap in register 6 comes before gExposure in
  // register 0.
  std::string name;
  uint16_t set, reg, count;
};
using Table = std::vector<ExpectedConstant>;

const Table kWvp = {{"worldViewProjection", 2, 0, 4}};
const Table kNone = {};
const Table kTex0 = {{"textureSampler0", 3, 0, 1}};
const Table kS0 = {{"s0", 3, 0, 1}};
const Table kBlur = {{"gConstA", 2, 0, 1}, {"gConstB", 2, 1, 1}, {"s0", 3, 0, 1}};

// Sizes are whole containers in bytes. The two flags say whether a container carries a block of
// literal values.
struct ExpectedProgram {
  uint32_t vs_size, ps_size;
  Table vs, ps;
  bool vs_literals, ps_literals;
};

// Indexed by program number, so the order of the rows matters.
const std::vector<ExpectedProgram>& Expected() {
  static const std::vector<ExpectedProgram> programs = {
      {576, 316, kWvp, kNone, true, true},
      {576, 328, kWvp, kNone, true, true},
      {448, 388, kWvp, kS0, true, true},
      {240, 224, kNone, kTex0, false, false},
      {240, 692, kNone,
       {{"gCap", 2, 6, 1}, {"gExposure", 2, 0, 1}, {"gScale2", 2, 3, 1}, {"gScale3", 2, 4, 1}, {"gScale4", 2, 5, 1},
        {"s2", 3, 2, 1}, {"s3", 3, 3, 1}, {"s4", 3, 4, 1}},
       false, true},
      {240, 908, kNone,
       {{"gBgContrast", 2, 0, 1}, {"gExposure", 2, 2, 1}, {"gFgContrast", 2, 1, 1}, {"gShadow", 2, 3, 1},
        {"sBgBloom", 3, 1, 1}, {"sBgImage", 3, 0, 1}, {"sFgBloom", 3, 3, 1}, {"sFgImage", 3, 2, 1}},
       false, true},
      {240, 644, kNone, kBlur, false, false},
      {240, 644, kNone, kBlur, false, false},
      {468, 364, kWvp, kNone, true, true},
      {240, 424, kNone, kS0, false, true},
      {240, 940, kNone, kS0, false, true},
      {240, 476, kNone, {{"gScale", 2, 1, 1}, {"gThreshold", 2, 0, 1}, {"textureSampler0", 3, 0, 1}}, false, true},
      {296, 200, kWvp, {{"gColour", 2, 0, 1}}, false, false},
      {240, 400, kNone, kS0, false, true},
      {332, 236, kWvp, kTex0, false, false},
      {240, 304, kNone, {{"gConst", 2, 0, 1}, {"s0", 3, 0, 1}, {"s1", 3, 1, 1}}, false, false},
      {368, 212, kNone, kS0, true, false},
      {576, 264, kWvp, kNone, true, true},
      {332, 784, kWvp, kS0, false, true},
      {468, 316, kWvp, kNone, true, true},
      {240, 532, kNone,
       {{"gConstA", 2, 0, 1}, {"gConstB", 2, 1, 1}, {"s0", 3, 0, 1}, {"s1", 3, 1, 1}, {"s2", 3, 2, 1},
        {"s3", 3, 3, 1}, {"s4", 3, 4, 1}, {"s5", 3, 5, 1}},
       false, false},
      {240, 484, kNone,
       {{"gConstA", 2, 0, 1}, {"gConstB", 2, 1, 1}, {"s0", 3, 0, 1}, {"s1", 3, 1, 1}, {"s2", 3, 2, 1},
        {"s3", 3, 3, 1}, {"s4", 3, 4, 1}},
       false, false},
      {468, 328, kWvp, kNone, true, true},
      {368, 228, kWvp, kTex0, false, false},
      {592, 252, kWvp, kTex0, true, false},
      {368, 252, kWvp, kTex0, false, false},
  };
  return programs;
}

// W, H and Text read a big-endian word, a big-endian half-word and a zero-terminated string at a
// byte offset. None of them checks the offset against the size.
uint32_t W(const std::vector<uint8_t>& b, size_t at) { return vos::LoadBE<uint32_t>(&b[at]); }
uint16_t H(const std::vector<uint8_t>& b, size_t at) { return vos::LoadBE<uint16_t>(&b[at]); }
std::string Text(const std::vector<uint8_t>& b, size_t at) { return reinterpret_cast<const char*>(&b[at]); }

// Follows the offsets stored in the container from header to constant table to literal block.
// Header offsets count from the start of the container, those inside the table from the table's
// own start. A failed ASSERT leaves only this function, so the caller still checks the remaining
// containers.
void CheckContainer(const std::vector<uint8_t>& c, bool vertex, uint32_t size, const Table& constants, bool literals,
                    int k) {
  SCOPED_TRACE(testing::Message() << "program " << k << (vertex ? " vertex" : " pixel"));
  ASSERT_EQ(c.size(), size);
  EXPECT_EQ(W(c, 0), vertex ? 0x102A1101u : 0x102A1100u);
  // The container is two parts laid end to end, and the first part's length is therefore also the
  // offset at which the code part begins.
  EXPECT_EQ(W(c, 4) + W(c, 8), size);
  EXPECT_EQ(W(c, 12), 0u);
  EXPECT_EQ(W(c, 16), 0x24u);
  EXPECT_EQ(W(c, 28), 0u);
  EXPECT_EQ(W(c, 32), 0u);
  // Constant table.
  const size_t t = 0x28;
  EXPECT_EQ(W(c, t), 28u);
  EXPECT_EQ(Text(c, t + W(c, t + 4)), "2.0.6534.1");
  EXPECT_EQ(W(c, t + 8), vertex ? 0xFFFE0300u : 0xFFFF0300u);
  ASSERT_EQ(W(c, t + 12), constants.size());
  EXPECT_EQ(W(c, t + 20), 0u);
  EXPECT_EQ(Text(c, t + W(c, t + 24)), vertex ? "vs_3_0" : "ps_3_0");
  for (size_t i = 0; i < constants.size(); ++i) {
    // Table records are 20 bytes apart, so record 2 starts 40 bytes after record 0.
    size_t r = t + W(c, t + 16) + 20 * i;
    EXPECT_EQ(Text(c, t + W(c, r)), constants[i].name);
    EXPECT_EQ(H(c, r + 4), constants[i].set) << constants[i].name;
    EXPECT_EQ(H(c, r + 6), constants[i].reg) << constants[i].name;
    EXPECT_EQ(H(c, r + 8), constants[i].count) << constants[i].name;
    EXPECT_EQ(W(c, r + 16), 0u);  // no default value
    size_t type = t + W(c, r + 12);
    // Samplers and four-register matrices have their type description checked here. A
    // single-register float constant matches neither branch and gets only the element count check
    // below.
    if (constants[i].set == 3) {
      EXPECT_EQ(H(c, type), 4u);
      EXPECT_EQ(H(c, type + 2), 12u);
    } else if (constants[i].count == 4) {
      EXPECT_EQ(H(c, type), 3u);
      EXPECT_EQ(H(c, type + 4), 4u);
      EXPECT_EQ(H(c, type + 6), 4u);
    }
    EXPECT_EQ(H(c, type + 8), 1u);  // one element
  }
  EXPECT_EQ(W(c, t - 4) % 4, 0u);
  // Literal block: four words 0, 1, 0, 0, length 20, one definition of 16 floats at code offset 0, three zeros.
  uint32_t lit = W(c, 20);
  // An offset of zero means there is no literal block, and the checks below are then skipped.
  EXPECT_EQ(lit != 0, literals);
  if (lit) {
    EXPECT_EQ(W(c, lit), 0u);
    EXPECT_EQ(W(c, lit + 4), 1u);
    EXPECT_EQ(W(c, lit + 16), 20u);
    // The literals start at register 252. Pixel registers are numbered after 256 vertex registers,
    // hence 252 + 256 = 508. Sixteen floats fill four registers, 252 to 255, or 64 bytes.
    EXPECT_EQ(H(c, lit + 20), vertex ? 252u : 508u);
    EXPECT_EQ(H(c, lit + 22), 16u);
    EXPECT_EQ(W(c, lit + 24), 0u);
    EXPECT_EQ(W(c, W(c, 24)), 0x40u);  // microcode after the 64 bytes of literals
  }
}

TEST(ShaderCatalogueTest, ContainersMatchTheCatalogue) {
  uint32_t vs_total = 0, ps_total = 0;
  for (int k = 0; k < kBuiltinProgramCount; ++k) {
    const BuiltinProgramData& p = BuiltinProgramCatalogue(k);
    const ExpectedProgram& e = Expected()[size_t(k)];
    CheckContainer(p.vertex_container, true, e.vs_size, e.vs, e.vs_literals, k);
    CheckContainer(p.pixel_container, false, e.ps_size, e.ps, e.ps_literals, k);
    vs_total += uint32_t(p.vertex_container.size());
    ps_total += uint32_t(p.pixel_container.size());
  }
  // Containers that several programs share count once for each program: the twelve 240-byte vertex
  // containers alone contribute 2880.
  EXPECT_EQ(vs_total, 9116u);
  EXPECT_EQ(ps_total, 11140u);
}

TEST(ShaderCatalogueTest, LiteralValuesSitInTheCodePart) {
  // Valid only for containers with a literal block and registers 252 to 255. The literals open the
  // code part at 16 bytes per register and 4 per component: register 254, component 1 lies 2 * 16
  // + 4 = 36 bytes in.
  auto literal = [](const std::vector<uint8_t>& c, int reg, int comp) {
    return std::bit_cast<float>(W(c, W(c, 4) + size_t(16 * (reg - 252) + 4 * comp)));
  };
  const auto& curved = BuiltinProgramCatalogue(0).vertex_container;
  EXPECT_EQ(literal(curved, 254, 1), 750.0f);
  EXPECT_EQ(literal(curved, 255, 0), -320.0f);
  EXPECT_EQ(literal(BuiltinProgramCatalogue(10).pixel_container, 255, 1), 0.0131578948f);
  EXPECT_EQ(literal(BuiltinProgramCatalogue(18).pixel_container, 252, 2), -2.0f);
  EXPECT_EQ(literal(BuiltinProgramCatalogue(16).vertex_container, 255, 0), -2.0f);
}

TEST(ShaderCatalogueTest, SharedContainersAreIdentical) {
  auto same_vs = [](int a, int b) {
    return BuiltinProgramCatalogue(a).vertex_container == BuiltinProgramCatalogue(b).vertex_container;
  };
  auto same_ps = [](int a, int b) {
    return BuiltinProgramCatalogue(a).pixel_container == BuiltinProgramCatalogue(b).pixel_container;
  };
  for (int k : {1, 17}) EXPECT_TRUE(same_vs(0, k));
  for (int k : {19, 22}) EXPECT_TRUE(same_vs(8, k));
  // These two share vertex code although their strides are 24 and 28, because the vertex layout
  // lives in the separate element array.
  EXPECT_TRUE(same_vs(14, 18));
  for (int k : {4, 5, 6, 7, 9, 10, 11, 13, 15, 20, 21}) EXPECT_TRUE(same_vs(3, k)) << k;
  EXPECT_TRUE(same_ps(0, 19));
  EXPECT_TRUE(same_ps(1, 22));
  EXPECT_TRUE(same_ps(24, 25));
  // The unequal pairs show that the comparison can fail, so the matches above do not come from a
  // catalogue that returns one entry for every index.
  EXPECT_FALSE(same_ps(0, 1));
  EXPECT_FALSE(same_vs(0, 8));
}

TEST(ShaderCatalogueTest, ElementArraysEndWithTheMarkerAfterTheLastElement) {
  // Usage 0 is the position, 3 a normal, 5 a texture coordinate and 10 a colour. The star and
  // normal layouts have the same offsets and types and differ only in the usage of their second
  // element.
  struct Layout {
    std::vector<std::pair<uint16_t, uint32_t>> elements;  // offset, type
    std::vector<uint8_t> usages;
  };
  const Layout glow{{{0, 0x001A23A6}, {16, 0x001A23A6}}, {0, 10}};
  const Layout sprite{{{0, 0x002C23A5}, {8, 0x002C23A5}, {16, 0x002A23B9}}, {0, 5, 10}};
  const Layout grid{{{0, 0x002A23B9}, {12, 0x001A23A6}}, {0, 10}};
  const Layout quad{{{0, 0x002C23A5}, {8, 0x002C23A5}}, {0, 5}};
  const Layout star{{{0, 0x002A23B9}, {12, 0x002A23B9}}, {0, 10}};
  const Layout normal{{{0, 0x002A23B9}, {12, 0x002A23B9}}, {0, 3}};
  const Layout* layouts[26] = {&glow, &glow, &grid, &quad, &quad, &quad, &quad, &quad, &glow, &quad, &quad, &quad,
                               &normal, &quad, &star, &quad, &grid, &glow, &grid, &glow, &quad, &quad, &glow,
                               &sprite, &sprite, &sprite};
  for (int k = 0; k < 26; ++k) {
    const auto& e = BuiltinProgramCatalogue(k).elements;
    const Layout& l = *layouts[k];
    // Entries are 12 bytes and the end marker takes one more, so a quad's two elements need 36
    // bytes.
    ASSERT_EQ(e.size(), 12 * (l.elements.size() + 1)) << k;
    for (size_t i = 0; i < l.elements.size(); ++i) {
      EXPECT_EQ(H(e, 12 * i), 0u);
      EXPECT_EQ(H(e, 12 * i + 2), l.elements[i].first) << k;
      EXPECT_EQ(W(e, 12 * i + 4), l.elements[i].second) << k;
      EXPECT_EQ(e[12 * i + 8], 0u);
      EXPECT_EQ(e[12 * i + 9], l.usages[i]) << k;
      EXPECT_EQ(e[12 * i + 10], 0u);
    }
    // CreateShaderProgram receives no element count, so this marker is what tells where the array
    // ends.
    size_t end = 12 * l.elements.size();
    EXPECT_EQ(H(e, end), 0x00FFu);
    EXPECT_EQ(H(e, end + 2), 0u);
    EXPECT_EQ(W(e, end + 4), 0xFFFFFFFFu);
    EXPECT_EQ(W(e, end + 8), 0u);
  }
}

}  // namespace

namespace {

// GLSL that does not compile: the device names the program and passes on the compiler's log; nothing is created.
const vos::gpu::ShaderSourceRegistrar kBroken(1, 900, "pixel 900 (deliberately broken)",
                                              "void main() { o_colour = undefined_value; }\n");

TEST_F(ShaderProgramTest, ShaderThatFailsToCompileNamesTheProgramAndTheLog) {
  Start(true);
  auto in = Copy(3);
  // Point the pixel container's program id at the broken source.
  const auto& container = BuiltinProgramCatalogue(3).pixel_container;
  // The program id is reached in three hops: the code part's offset, the descriptor's offset, and
  // the microcode offset held in the descriptor's first word, which counts from the code part. The
  // id lies 8 bytes into the microcode. Offsets read from the catalogue also hold for the guest
  // copy, as it is byte for byte the same.
  uint32_t code = vos::LoadBE<uint32_t>(&container[4]);
  uint32_t descriptor = vos::LoadBE<uint32_t>(&container[24]);
  uint32_t micro = vos::LoadBE<uint32_t>(&container[descriptor]);
  vos::StoreBE<uint32_t>(vos::GuestToHost(in.ps + code + micro + 8), 900);
  LogCapture log;
  ShaderProgram* record = machine.New<ShaderProgram>();
  EXPECT_EQ(Create(record, in), 0u);
  EXPECT_EQ(record->pixel_shader.get(), 0u);
  EXPECT_TRUE(log.Contains("pixel 900 (deliberately broken) failed to compile")) << testing::PrintToString(log.lines());
  // The undefined identifier is not part of the program's name, so finding it in the log shows
  // that the compiler's own message was passed on.
  EXPECT_TRUE(log.Contains("undefined_value")) << testing::PrintToString(log.lines());
}

}  // namespace
