#pragma once
// The sound tests' data folders, looked up at run time like those of build_paths.h. Only the sound tests see this
// header (forced include), so the other tests' compile lines and cache entries stay as they are.
namespace ozu_test {
const char* SoundBankSources();  // data/sound/banks of the source tree
const char* SoundDataDir();      // game/sound of the build folder
const char* SoundFixtures();     // tests/game/sound/data: the tests' own banks and definitions (the game loads none)
}  // namespace ozu_test

#define OZU_SOUND_BANK_SOURCES (::ozu_test::SoundBankSources())
#define OZU_SOUND_DATA_DIR (::ozu_test::SoundDataDir())
#define OZU_SOUND_FIXTURES (::ozu_test::SoundFixtures())
