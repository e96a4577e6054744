// What a system panel shows, apart from how it is drawn: its title, its rows and its texts in the console's
// language. The achievements come from the same place the title's achievement enumeration reads them (the ids the
// title owns and each player's earned list), so the panel and the game never disagree.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "vos/profile/console_users.h"

namespace vos::ui {

// The system software speaks the game's languages: English, German and French; any other console language shows
// the English texts.
enum class PanelLanguage { kEnglish, kGerman, kFrench };

// From the console's language setting (the number the title reads; 3 is German, 4 French).
PanelLanguage PanelLanguageFor(uint32_t console_language);
// The language the running console is set to.
PanelLanguage CurrentPanelLanguage();

enum class PanelText {
  kSigninTitle,
  kAchievementsTitle,
  kGamerCardTitle,
  kController,      // "Controller {1}"
  kNoPlayer,        // a controller nobody is signed in on
  kOnline,
  kLocal,
  kSignIn,
  kSignOut,
  kNamePrompt,
  kUnlocked,
  kLocked,
  kUnlockedCount,   // "{1} of {2} unlocked"
  kNoAchievements,
  kNotSignedIn,     // achievements asked for a controller without a player
  kUnknownPlayer,   // a gamer card of a player not known here
  kAchievementsOf,  // "Achievements: {1} of {2}"
  kPlayerId,        // "Player id {1}"
  kSignedInOn,      // "Signed in on controller {1}"
  kConfirm,
  kBack,
  kAchievementToast,  // "Achievement unlocked: {1}"
  kCount
};

const char* Text(PanelText text, PanelLanguage language);
// `Text` with its places {1}, {2} filled by `values` in order, for the few texts that carry a value.
std::string Fill(PanelText text, PanelLanguage language, std::initializer_list<std::string> values);

struct AchievementRow {
  uint32_t id = 0;
  std::string name;
  std::string description;
  bool unlocked = false;
};

// The title's achievements in id order, with the unlock state of `player_id` (0: nobody, all locked).
std::vector<AchievementRow> TitleAchievements(uint64_t player_id, PanelLanguage language);

struct SigninRow {
  int controller = 0;
  std::string label;   // "Controller 1"
  std::string player;  // the gamertag, empty when nobody is signed in
  std::string state;   // "online" / "local" / "No player"
};

struct PanelModel {
  system::xam::Panel panel = system::xam::Panel::kNone;
  PanelLanguage language = PanelLanguage::kEnglish;
  std::string title;
  std::string subtitle;  // whose panel it is: the player's name, or why there is none
  std::vector<AchievementRow> achievements;
  std::string summary;  // "3 of 12 unlocked"
  std::vector<SigninRow> signin;
  std::vector<std::string> lines;  // the gamer card's facts
  std::string confirm_hint;
  std::string back_hint;
};

// The notice of a newly earned achievement: "Achievement unlocked: <its name>".
std::string AchievementToastText(uint32_t id, PanelLanguage language);

// The panel as it should look now for `controller` (and, for a gamer card, the player shown).
PanelModel BuildPanelModel(system::xam::Panel panel, int controller, uint64_t player_id, PanelLanguage language);

}  // namespace vos::ui
