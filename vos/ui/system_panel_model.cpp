#include "vos/ui/system_panel_model.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "vos/kernel/console_settings.h"
#include "vos/profile/leaderboard_store.h"
#include "vos/profile/online_requests.h"

namespace vos::ui {

namespace {

using system::xam::ConsoleUsers;
using system::xam::Panel;

struct Texts {
  const char* en;
  const char* de;
};

constexpr std::array<Texts, size_t(PanelText::kCount)> kTexts = {{
    {"Sign in", "Anmelden"},
    {"Achievements", "Erfolge"},
    {"Gamer card", "Spielerkarte"},
    {"Controller {1}", "Controller {1}"},
    {"No player", "Kein Spieler"},
    {"online", "online"},
    {"local", "lokal"},
    {"Sign in", "Anmelden"},
    {"Sign out", "Abmelden"},
    {"Name", "Name"},
    {"Unlocked", "Freigeschaltet"},
    {"Locked", "Gesperrt"},
    {"{1} of {2} unlocked", "{1} von {2} freigeschaltet"},
    {"This game has no achievements.", "Dieses Spiel hat keine Erfolge."},
    {"Nobody is signed in on controller {1}.", "An Controller {1} ist niemand angemeldet."},
    {"A player of this game", "Ein Spieler dieses Spiels"},
    {"Achievements: {1} of {2}", "Erfolge: {1} von {2}"},
    {"Player id {1}", "Spieler-ID {1}"},
    {"Signed in on controller {1}", "Angemeldet an Controller {1}"},
    {"OK", "OK"},
    {"Back", "Zurück"},
    {"Achievement unlocked: {1}", "Erfolg freigeschaltet: {1}"},
}};

// The title's achievements by id (1 to 12), as its own metadata names them.
struct AchievementText {
  Texts name;
  Texts description;
};

constexpr std::array<AchievementText, system::xam::kTitleAchievementCount> kAchievements = {{
    {{"Every mode open", "Alle Modi offen"},
     {"Open all six game modes.", "Schalte alle sechs Spielmodi frei."}},
    {{"Multiplier 500", "Multiplikator 500"},
     {"Raise the multiplier to 500 in one game.", "Bringe den Multiplikator in einem Spiel auf 500."}},
    {{"A million points", "Eine Million Punkte"},
     {"Score more than 1,000,000 points in every mode.", "Erziele in jedem Modus mehr als 1.000.000 Punkte."}},
    {{"Steady hand", "Ruhige Hand"},
     {"Score 1,000 points in Siege without raising the multiplier.",
      "Erziele 1.000 Punkte in Belagerung, ohne den Multiplikator zu steigern."}},
    {{"Chain reaction", "Kettenreaktion"},
     {"Destroy a linked enemy at a chain of five or more.",
      "Zerstöre einen verketteten Gegner bei einer Kette von fünf oder mehr."}},
    {{"Holding the line", "Die Stellung halten"},
     {"Reach a clean streak of 8 in Siege without firing or being hit.",
      "Erreiche in Belagerung eine saubere Serie von 8, ohne zu schießen oder getroffen zu werden."}},
    {{"Pacifist", "Pazifist"},
     {"Enter 30 zones in Endurance without firing or being hit.",
      "Betritt in Ausdauer 30 Zonen, ohne zu schießen oder getroffen zu werden."}},
    {{"Sharpshooter", "Meisterschütze"},
     {"Destroy 75 enemies with bonus shots in one game of Survival.",
      "Zerstöre in einem Spiel Überleben 75 Gegner mit Bonusschüssen."}},
    {{"Swarm breaker", "Schwarmbrecher"},
     {"Clear the swarm in Swarm.", "Räume im Modus Schwarm den Schwarm."}},
    {{"Swarm master", "Schwarmmeister"},
     {"Clear the swarm twice over in Swarm.", "Räume im Modus Schwarm den Schwarm zweimal."}},
    {{"Stage master", "Etappenmeister"},
     {"Play through all twenty stages of Stages.", "Spiele alle zwanzig Etappen im Modus Etappen durch."}},
    {{"Hidden pattern", "Verborgenes Muster"},
     {"Finish Stages with the secret pattern of cleared and missed stages.",
      "Beende Etappen mit dem geheimen Muster aus geschafften und verfehlten Etappen."}},
}};

const char* Pick(const Texts& texts, PanelLanguage language) {
  return language == PanelLanguage::kGerman ? texts.de : texts.en;
}

// Who a player id belongs to, as far as this console knows: a local player, a board's row or a friend.
std::string NameOf(uint64_t player_id, int* local_controller) {
  *local_controller = -1;
  if (!player_id) return {};
  ConsoleUsers& users = ConsoleUsers::Get();
  for (int i = 0; i < system::xam::kMaxUsers; ++i) {
    system::xam::ConsoleUser user = users.User(i);
    if (user.player_id == player_id && !user.gamertag.empty()) {
      *local_controller = i;
      return user.gamertag;
    }
  }
  system::xam::LeaderboardStore& boards = system::xam::LeaderboardStore::Get();
  for (uint32_t view = 0; view < system::xam::kLeaderboardViewCount; ++view)
    for (const system::xam::LeaderboardEntry& entry : boards.ForPlayers(view, {player_id}))
      if (!entry.name.empty()) return entry.name;
  for (const auto& [id, name] : boards.Friends())
    if (id == player_id) return name;
  return {};
}

}  // namespace

PanelLanguage PanelLanguageFor(uint32_t console_language) {
  return console_language == kernel::kConsoleLanguageGerman ? PanelLanguage::kGerman : PanelLanguage::kEnglish;
}

PanelLanguage CurrentPanelLanguage() { return PanelLanguageFor(cvar::FLAGS_console_language); }

const char* Text(PanelText text, PanelLanguage language) {
  size_t index = size_t(text);
  return index < kTexts.size() ? Pick(kTexts[index], language) : "";
}

std::string Fill(PanelText text, PanelLanguage language, std::initializer_list<std::string> values) {
  // One pass over the template, so a value that looks like a place stays as it is.
  const std::string_view source = Text(text, language);
  std::string out;
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '{' && i + 2 < source.size() && source[i + 2] == '}' && source[i + 1] >= '1' &&
        size_t(source[i + 1] - '1') < values.size()) {
      out += values.begin()[source[i + 1] - '1'];
      i += 2;
    } else {
      out += source[i];
    }
  }
  return out;
}

std::vector<AchievementRow> TitleAchievements(uint64_t player_id, PanelLanguage language) {
  std::vector<uint32_t> earned;
  if (player_id) earned = system::xam::AchievementStore::Get().Read(player_id);
  std::vector<AchievementRow> rows;
  for (uint32_t id = 1; id <= system::xam::kTitleAchievementCount; ++id) {
    const AchievementText& text = kAchievements[id - 1];
    rows.push_back({id, Pick(text.name, language), Pick(text.description, language),
                    std::find(earned.begin(), earned.end(), id) != earned.end()});
  }
  return rows;
}

PanelModel BuildPanelModel(Panel panel, int controller, uint64_t player_id, PanelLanguage language) {
  PanelModel model;
  model.panel = panel;
  model.language = language;
  model.confirm_hint = Text(PanelText::kConfirm, language);
  model.back_hint = Text(PanelText::kBack, language);
  ConsoleUsers& users = ConsoleUsers::Get();
  const bool valid_controller = controller >= 0 && controller < system::xam::kMaxUsers;
  switch (panel) {
    case Panel::kNone:
      break;
    case Panel::kSignin:
      model.title = Text(PanelText::kSigninTitle, language);
      for (int i = 0; i < system::xam::kMaxUsers; ++i) {
        system::xam::ConsoleUser user = users.User(i);
        SigninRow row;
        row.controller = i;
        row.label = Fill(PanelText::kController, language, {std::to_string(i + 1)});
        if (user.player_id) {
          row.player = user.gamertag;
          row.state = Text(user.signin_state == system::xam::kSigninOnline ? PanelText::kOnline : PanelText::kLocal,
                           language);
        } else {
          row.state = Text(PanelText::kNoPlayer, language);
        }
        model.signin.push_back(std::move(row));
      }
      break;
    case Panel::kAchievements: {
      model.title = Text(PanelText::kAchievementsTitle, language);
      system::xam::ConsoleUser user = valid_controller ? users.User(controller) : system::xam::ConsoleUser{};
      if (user.player_id)
        model.subtitle = user.gamertag;
      else
        model.subtitle = Fill(PanelText::kNotSignedIn, language, {std::to_string(controller + 1)});
      model.achievements = TitleAchievements(user.player_id, language);
      const auto unlocked = std::count_if(model.achievements.begin(), model.achievements.end(),
                                          [](const AchievementRow& row) { return row.unlocked; });
      model.summary = Fill(PanelText::kUnlockedCount, language,
                           {std::to_string(unlocked), std::to_string(model.achievements.size())});
      break;
    }
    case Panel::kGamerCard: {
      model.title = Text(PanelText::kGamerCardTitle, language);
      int local = -1;
      std::string name = NameOf(player_id, &local);
      model.subtitle = name.empty() ? Text(PanelText::kUnknownPlayer, language) : name;
      if (local >= 0) model.lines.push_back(Fill(PanelText::kSignedInOn, language, {std::to_string(local + 1)}));
      std::vector<AchievementRow> rows = TitleAchievements(player_id, language);
      const auto unlocked =
          std::count_if(rows.begin(), rows.end(), [](const AchievementRow& row) { return row.unlocked; });
      model.lines.push_back(
          Fill(PanelText::kAchievementsOf, language, {std::to_string(unlocked), std::to_string(rows.size())}));
      char id[20];
      std::snprintf(id, sizeof(id), "%016llX", static_cast<unsigned long long>(player_id));
      model.lines.push_back(Fill(PanelText::kPlayerId, language, {id}));
      break;
    }
  }
  return model;
}

}  // namespace vos::ui
