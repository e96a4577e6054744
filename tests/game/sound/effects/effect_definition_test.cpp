// The control-rate effects named in a definition description: the sound builder writes each name's record code,
// the definition's build makes each code's class, and the placed effects are laid out per instance.
#include <gtest/gtest.h>

#include "sound/effects/sized_effect.h"
#include "tests/game/sound/sound_definition_fixture.h"

namespace ozu::test {

const vos::GuestVTable* VTableOf(uint32_t k);

namespace {

using EffectDefinitionTest = SoundDefinitionTest;

TEST_F(EffectDefinitionTest, EveryEffectNameBuildsItsClass) {
  // The fixture lends code 186 to a test class of its own; the coefficient matrix takes it back here.
  RegisterModuleClass(uint32_t(ModuleRecordCode::kSizedEffect07), &kSizedEffect07VTable);
  struct Case {
    const char* name;
    uint32_t k;
  } cases[] = {{"effect_gain", 1},       {"effect_pan", 2},           {"effect_surround", 3},
               {"effect_external", 4},   {"effect_balance", 5},       {"effect_stereo_pan", 6},
               {"effect_matrix", 7},     {"effect_stereo_surround", 8}, {"effect_quad_surround", 9},
               {"effect_pass5", 10},     {"effect_pass5x6", 11},      {"effect_pass6", 12},
               {"effect_surround6", 13}};
  std::string text = "definition effects\n";
  for (const Case& c : cases) {
    // The class's operands as constants 1.0, no input links, one output of level 1.0 without a target.
    uint32_t header = kEffectShapes[c.k].header;
    text += std::string(c.name) + " e" + std::to_string(c.k);
    for (uint32_t at = 4; at + 8 < header; at += 12) text += " -1 0 1.0";
    text += " 0 1 -1 -1 0 1.0";
    text += "\n";
  }
  LockedObject* d = Load(text);
  ASSERT_NE(d, nullptr);
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(uint32_t(Module(d, i)->table), VTableOf(cases[i].k)->guest());
  }
  SoundObject* obj = Create(d);
  ASSERT_NE(obj, nullptr);
  // A placed effect has its matrix mix node in the instance's state area (04 links an outside object instead).
  auto* pan = reinterpret_cast<SizedEffect*>(Module(d, 8));
  auto* node = vos::GuestToHost<MatrixMixNode>(uint32_t(obj->state_area) + pan->object_offset);
  EXPECT_EQ(uint32_t(node->base.table), kMatrixMixNodeVTable.guest());
  EXPECT_EQ(uint32_t(node->channels_per_source), 4u);
  EXPECT_EQ(uint32_t(node->output_channels), 5u);
}

}  // namespace
}  // namespace ozu::test
