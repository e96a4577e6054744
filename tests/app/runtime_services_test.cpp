// Flags, the log capture sink and the image container.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>

#include "app/image_info.h"
#include "vos/base/byte_order.h"
#include "vos/runtime/runtime.h"
#include "vos/cvar/cvar.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/memory/guest_layout.h"
#include "vos/runtime/xex_image.h"
#include "vos/ui/windowed_app.h"

namespace {

namespace fs = std::filesystem;

TEST(LogCaptureSinkTest, KeepsTheLast2048AndStripsLineBreaks) {
  auto sink = std::make_shared<vos::logging::LogCaptureSink>();
  spdlog::logger logger("capture_test", sink);
  logger.set_pattern("%v");
  logger.info("first\r\n\r\n");
  logger.info("");
  auto entries = sink->Snapshot();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "first");
  EXPECT_EQ(entries[0].logger, "capture_test");
  EXPECT_EQ(entries[1].text, "");
  for (int i = 2; i < 2049; ++i) logger.warn("message {}", i);
  EXPECT_EQ(sink->total(), 2049u);
  EXPECT_EQ(sink->count(), 2048u);
  EXPECT_EQ(sink->head(), 1u);
  entries = sink->Snapshot();
  ASSERT_EQ(entries.size(), 2048u);
  EXPECT_EQ(entries.front().text, "");  // the first message fell out
  EXPECT_EQ(entries.back().text, "message 2048");
  EXPECT_EQ(entries.back().level, int(spdlog::level::warn));
}

int32_t g_test_int = 5;
std::string g_test_text = "start";
bool g_test_bool = false;
vos::cvar::FlagRegistrar g_int_flag(vos::cvar::MakeInt32Flag("test_int", &g_test_int, "Test", "an int"));
vos::cvar::FlagRegistrar g_text_flag(
    vos::cvar::MakeStringFlag("test_text", &g_test_text, vos::cvar::kFlagString, "Test", "a text"));
vos::cvar::FlagRegistrar g_bool_flag(vos::cvar::MakeBoolFlag("test_bool", &g_test_bool, "Test", "a switch"));

TEST(FlagsTest, CommandLineBeatsTheConfigAndPositionalsKeepEmptyArguments) {
  vos::cvar::ResetSourcesForTesting();
  auto positional = vos::cvar::Init(std::vector<std::string>{"--test_int=7", "", "x", "--test_bool", "--", "--y"});
  EXPECT_EQ(positional, (std::vector<std::string>{"", "x", "--y"}));
  EXPECT_EQ(g_test_int, 7);
  EXPECT_TRUE(g_test_bool);

  fs::path config = fs::path(OZU_BINARY_DIR) / "test-output" / "flags_test.toml";
  fs::create_directories(config.parent_path());
  std::ofstream(config) << "[Test]\ntest_int = 9\ntest_text = \"from config\"\n[Logging.categories]\ncpu = \"warning\"\n";
  ASSERT_TRUE(vos::cvar::LoadConfig(config));
  EXPECT_EQ(g_test_int, 7);  // given on the command line
  EXPECT_EQ(vos::cvar::ReadString(g_test_text), "from config");

  // Saving keeps the other tables and writes values under their category.
  vos::cvar::SetFlag("test_text", "saved");
  ASSERT_TRUE(vos::cvar::SaveConfig(config));
  std::ifstream in(config);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("cpu = 'warning'"), std::string::npos) << text;
  EXPECT_NE(text.find("test_text = 'saved'"), std::string::npos) << text;
  g_test_text = "changed";
  vos::cvar::ResetSourcesForTesting();
  ASSERT_TRUE(vos::cvar::LoadConfig(config));
  EXPECT_EQ(vos::cvar::ReadString(g_test_text), "saved");
}

TEST(PositionalOptionsTest, PairedByIndexAsFarAsBothGo) {
  using vos::ui::PairPositionalOptions;
  EXPECT_TRUE(PairPositionalOptions({}, {"a", "b"}).empty());
  auto options = PairPositionalOptions({"target", "mode"}, {"", "fast", "extra"});
  EXPECT_EQ(options.size(), 2u);
  EXPECT_EQ(options.at("target"), "");  // an empty argument is a value, not a missing one
  EXPECT_EQ(options.at("mode"), "fast");
  EXPECT_EQ(PairPositionalOptions({"x", "x"}, {"1", "2"}).at("x"), "2");
}

TEST(FlagsTest, ChangeCallbacksSeeTheNewText) {
  std::string seen;
  int id = vos::cvar::RegisterChangeCallback("test_text", [&](std::string_view, std::string_view v) { seen = v; });
  EXPECT_TRUE(vos::cvar::SetFlag("test_text", "abc"));
  EXPECT_EQ(seen, "abc");
  vos::cvar::UnregisterChangeCallback(id);
  EXPECT_FALSE(vos::cvar::SetFlag("test_int", "12x"));
  EXPECT_FALSE(vos::cvar::SetFlag("no_such_flag", "1"));
}

// A valid container built like the image builder does, for the corruption table.
std::vector<uint8_t> ValidImage() {
  std::ifstream in(fs::path(OZU_BINARY_DIR) / "game" / "default.xex", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Reseal(std::vector<uint8_t>& file) {
  vos::StoreBE<uint32_t>(file.data() + 20, vos::xex::Crc32(file.data() + 32, file.size() - 32));
}

TEST(XexImageTest, TheBuiltImageParsesAndEveryCorruptionIsRefused) {
  using namespace vos;
  std::vector<uint8_t> good = ValidImage();
  ASSERT_GE(good.size(), 32u);
  xex::Image image;
  std::string error;
  ASSERT_TRUE(xex::Parse(good, layout::kImageBase, layout::kImageSize, &image, &error)) << error;
  EXPECT_EQ(image.title_id, 0x4F5A5201u);
  ASSERT_EQ(image.sections.size(), 3u);
  EXPECT_EQ(LoadBE<uint32_t>(good.data() + image.sections[0].file_offset), 0x3F800000u);

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> corrupt;
  } cases[] = {
      {"empty", [](auto& f) { f.clear(); }},
      {"short header", [](auto& f) { f.resize(31); }},
      {"bad magic", [](auto& f) { f[0] ^= 1; }},
      {"bad version", [](auto& f) { StoreBE<uint32_t>(f.data() + 4, 2); }},
      {"flipped byte", [](auto& f) { f[200] ^= 0x40; }},
      {"no sections", [](auto& f) { StoreBE<uint32_t>(f.data() + 16, 0); }},
      {"too many sections", [](auto& f) { StoreBE<uint32_t>(f.data() + 16, 1000); }},
      {"table cut short", [](auto& f) { f.resize(40), Reseal(f); }},
      {"gap between sections", [](auto& f) { StoreBE<uint32_t>(f.data() + 48, 0x82030010), Reseal(f); }},
      {"section past the file", [](auto& f) { f.resize(f.size() - 1), Reseal(f); }},
      {"wrong image range", [](auto& f) { StoreBE<uint32_t>(f.data() + 28, 0x100000); }},
  };
  for (auto& c : cases) {
    std::vector<uint8_t> file = good;
    c.corrupt(file);
    EXPECT_FALSE(xex::Parse(file, layout::kImageBase, layout::kImageSize, &image, &error)) << c.name;
  }
}

TEST(RuntimeTest, LoadingRefusesMissingFilesAndPathsOutsideTheGameFolder) {
  fs::path dir = fs::path(OZU_BINARY_DIR) / "test-output" / "runtime_load";
  fs::remove_all(dir);
  fs::create_directories(dir / "game" / "sub");
  fs::copy_file(fs::path(OZU_BINARY_DIR) / "game" / "default.xex", dir / "game" / "sub" / "default.xex");
  fs::copy_file(fs::path(OZU_BINARY_DIR) / "game" / "default.xex", dir / "outside.xex");
  vos::Runtime runtime(dir / "game", dir / "user", {}, dir / "user" / "cache", {});
  EXPECT_TRUE(fs::is_directory(dir / "user" / "cache"));
  EXPECT_EQ(runtime.LoadXexImage("game:\\sub\\default.xex"), vos::kStatusUnsuccessful);  // before Setup
  ASSERT_EQ(runtime.Setup(ozu::GetImageInfo(), vos::RuntimeConfig{}), 0u);
  EXPECT_EQ(runtime.LoadXexImage("game:\\missing.xex"), vos::kStatusObjectNameNotFound);
  EXPECT_EQ(runtime.LoadXexImage("game:\\..\\outside.xex"), vos::kStatusObjectNameNotFound);
  EXPECT_EQ(runtime.LoadXexImage("cache:\\default.xex"), vos::kStatusObjectNameNotFound);
  EXPECT_FALSE(runtime.PrepareModuleLaunch());  // nothing loaded yet
  EXPECT_EQ(runtime.LoadXexImage("GAME:\\sub/default.xex"), 0u);
  EXPECT_EQ(runtime.LoadXexImage("game:\\sub\\default.xex"), vos::kStatusImageAlreadyLoaded);
  // The image is in guest memory: the constant pool starts with 1.0.
  EXPECT_EQ(vos::LoadBE<uint32_t>(runtime.virtual_membase() + 0x82000000u), 0x3F800000u);
}

}  // namespace
