// An engine on a guest machine, a game folder of its own, and definitions written from descriptions by the sound
// builder's writer and loaded through the object manager. Two test module classes take over two codes during a
// test: code 97 (`TestSlotModule`: payload {name, slot size, type flags, state size}) and code 100
// (`TestDspModule`: payload {name, channels, kernel code, kernel block count}; it owns a DSP object with one
// kernel in the instance's state area).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/vos/kernel/kernel_fixture.h"
#include "sound/api/object_manager.h"
#include "sound/core/sound_engine.h"
#include "sound/objects/dsp_object.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/sound_module.h"
#include "sound/objects/sound_object.h"

namespace ozu::test {

constexpr uint32_t kTestSlotCode = 97;
constexpr uint32_t kTestDspCode = 100;
constexpr uint32_t kTestRenderBlock = 0x4000;
// Codes given to classes of constant type flags (a class's flags never change): kRoleFlags[i] for kRoleCodes[i].
// Codes with classes of their own get them back after each test (controller codes are built as controllers
// whatever is registered).
constexpr uint32_t kRoleCodes[] = {21, 22, 173, 174, 179, 186, 188, 175};
constexpr uint32_t kRoleFlags[] = {
    TypeListEarlyPeriodic | TypeListPeriodic, TypeListPeriodic, TypeListActive, TypeListPreActive,
    TypeOutput | TypeEventPort, TypeInput | TypeValuePort, TypeOutput | TypeValuePort,
    TypeInput | TypeEventPort};

class SoundDefinitionTest : public KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `<stem>.aobj` into the game folder; returns its console path as a guest text.
  uint32_t WriteDefinition(const std::string& stem, const std::string& description);
  std::vector<uint8_t> Image(const std::string& description);
  // The image as a file written without its checksum (which loads unchecked): damage put into it meets the
  // structure checks.
  std::vector<uint8_t> UncheckedImage(const std::string& description);
  LockedObject* Load(const std::string& description, uint32_t update_period = 1);
  SoundObject* Create(LockedObject* definition);
  uint32_t Guest(const void* p) { return vos::HostToGuest(p); }
  SoundModule* Module(LockedObject* definition, uint32_t index);
  std::vector<uint32_t> List(const PtrArray& list);
  void Drain();

  // Every code the fixture's test classes take over for a test.
  static std::vector<uint32_t> kTestCodes();

  // The render scratch block; a test of many voices sets the game's size before SetUp.
  uint32_t scratch_bytes_ = kTestRenderBlock;
  SoundEngine* engine = nullptr;
  SoundObjectManager* manager = nullptr;
  std::filesystem::path folder_;
  std::vector<const vos::GuestVTable*> saved_classes_;
};

}  // namespace ozu::test
