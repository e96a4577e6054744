/*
 * Builds the contents of the system panels as plain strings, from what the console's stores hold
 * at the moment of the call. BuildPanelModel chooses per panel what to gather, gets names from
 * NameOf and unlock states from TitleAchievements, and puts values into the translated templates
 * through Fill. Nothing is cached here, so a sign-in or a new achievement shows only once the
 * model is built again. The texts lie in two constant tables read by position, so their row order
 * has to follow PanelText and the achievement ids.
 */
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

// One text in the three panel languages. Both tables fill it by position, so the field order is
// fixed.
struct Texts {
  const char* en;
  const char* de;
  const char* fr;
};

// Row n belongs to the PanelText of value n, so a new enumerator needs its row at the same place.
// Too many rows fail to compile, but too few leave null pointers at the end, which Fill cannot
// read as a string. A translation may move {1} and {2} about, but each number has to keep its
// meaning.
constexpr std::array<Texts, size_t(PanelText::kCount)> kTexts = {{
    {"Sign in", "Anmelden", "Connexion"},
    {"Achievements", "Erfolge", "Succès"},
    {"Gamer card", "Spielerkarte", "Carte de joueur"},
    {"Controller {1}", "Controller {1}", "Manette {1}"},
    {"No player", "Kein Spieler", "Aucun joueur"},
    {"online", "online", "en ligne"},
    {"local", "lokal", "local"},
    {"Sign in", "Anmelden", "Se connecter"},
    {"Sign out", "Abmelden", "Se déconnecter"},
    {"Name", "Name", "Nom"},
    {"Unlocked", "Freigeschaltet", "Débloqué"},
    {"Locked", "Gesperrt", "Verrouillé"},
    {"{1} of {2} unlocked", "{1} von {2} freigeschaltet", "{1} sur {2} débloqués"},
    {"This game has no achievements.", "Dieses Spiel hat keine Erfolge.", "Ce jeu n'a pas de succès."},
    {"Nobody is signed in on controller {1}.", "An Controller {1} ist niemand angemeldet.", "Personne n'est connecté sur la manette {1}."},
    {"A player of this game", "Ein Spieler dieses Spiels", "Un joueur de ce jeu"},
    {"Achievements: {1} of {2}", "Erfolge: {1} von {2}", "Succès : {1} sur {2}"},
    {"Player id {1}", "Spieler-ID {1}", "ID du joueur {1}"},
    {"Signed in on controller {1}", "Angemeldet an Controller {1}", "Connecté sur la manette {1}"},
    {"OK", "OK", "OK"},
    {"Back", "Zurück", "Retour"},
    {"Achievement unlocked: {1}", "Erfolg freigeschaltet: {1}", "Succès débloqué : {1}"},
}};

// The title's achievements by id (1 to 12), as its own metadata names them.
struct AchievementText {
  Texts name;
  Texts description;
};

// Id n is at index n - 1: "Pacifist", the seventh row, is id 7. The earned lists hold ids only, so
// moving a row would show its texts for another achievement.
constexpr std::array<AchievementText, system::xam::kTitleAchievementCount> kAchievements = {{
    {{"Every mode open", "Alle Modi offen", "Tous les modes ouverts"},
     {"Open all six game modes.", "Schalte alle sechs Spielmodi frei.",
      "Ouvre les six modes de jeu."}},
    {{"Multiplier 500", "Multiplikator 500", "Multiplicateur 500"},
     {"Raise the multiplier to 500 in one game.", "Bringe den Multiplikator in einem Spiel auf 500.",
      "Porte le multiplicateur à 500 en une partie."}},
    {{"A million points", "Eine Million Punkte", "Un million de points"},
     {"Score more than 1,000,000 points in every mode.", "Erziele in jedem Modus mehr als 1.000.000 Punkte.",
      "Marque plus de 1 000 000 de points dans chaque mode."}},
    {{"Steady hand", "Ruhige Hand", "Main sûre"},
     {"Score 1,000 points in Siege without raising the multiplier.",
      "Erziele 1.000 Punkte in Belagerung, ohne den Multiplikator zu steigern.",
      "Marque 1 000 points en Siège sans augmenter le multiplicateur."}},
    {{"Chain reaction", "Kettenreaktion", "Réaction en chaîne"},
     {"Destroy a linked enemy at a chain of five or more.",
      "Zerstöre einen verketteten Gegner bei einer Kette von fünf oder mehr.",
      "Détruis un ennemi lié avec une chaîne de cinq ou plus."}},
    {{"Holding the line", "Die Stellung halten", "Tenir la ligne"},
     {"Reach a clean streak of 8 in Siege without firing or being hit.",
      "Erreiche in Belagerung eine saubere Serie von 8, ohne zu schießen oder getroffen zu werden.",
      "Atteins une série propre de 8 en Siège sans tirer ni être touché."}},
    {{"Pacifist", "Pazifist", "Pacifiste"},
     {"Enter 30 zones in Endurance without firing or being hit.",
      "Betritt in Ausdauer 30 Zonen, ohne zu schießen oder getroffen zu werden.",
      "Entre dans 30 zones en Endurance sans tirer ni être touché."}},
    {{"Sharpshooter", "Meisterschütze", "Tireur d'élite"},
     {"Destroy 75 enemies with bonus shots in one game of Survival.",
      "Zerstöre in einem Spiel Überleben 75 Gegner mit Bonusschüssen.",
      "Détruis 75 ennemis avec des tirs bonus en une partie de Survie."}},
    {{"Swarm breaker", "Schwarmbrecher", "Briseur d'essaim"},
     {"Clear the swarm in Swarm.", "Räume im Modus Schwarm den Schwarm.",
      "Vide l'essaim en mode Essaim."}},
    {{"Swarm master", "Schwarmmeister", "Maître de l'essaim"},
     {"Clear the swarm twice over in Swarm.", "Räume im Modus Schwarm den Schwarm zweimal.",
      "Vide l'essaim deux fois en mode Essaim."}},
    {{"Stage master", "Etappenmeister", "Maître des étapes"},
     {"Play through all twenty stages of Stages.", "Spiele alle zwanzig Etappen im Modus Etappen durch.",
      "Joue les vingt étapes du mode Étapes."}},
    {{"Hidden pattern", "Verborgenes Muster", "Motif caché"},
     {"Finish Stages with the secret pattern of cleared and missed stages.",
      "Beende Etappen mit dem geheimen Muster aus geschafften und verfehlten Etappen.",
      "Termine Étapes avec le motif secret d'étapes réussies et manquées."}},
}};

// English is the fall-through: a language added to the enum but not here would show the English
// text.
const char* Pick(const Texts& texts, PanelLanguage language) {
  return language == PanelLanguage::kGerman ? texts.de : language == PanelLanguage::kFrench ? texts.fr : texts.en;
}

// Who a player id belongs to, as far as this console knows: a local player, a board's row or a friend.
std::string NameOf(uint64_t player_id, int* local_controller) {
  *local_controller = -1;
  // Id 0 stands for nobody, so no store is searched for it.
  if (!player_id) return {};
  ConsoleUsers& users = ConsoleUsers::Get();
  for (int i = 0; i < system::xam::kMaxUsers; ++i) {
    system::xam::ConsoleUser user = users.User(i);
    // A signed-in player without a gamertag does not match here; the search goes on and the
    // controller stays -1.
    if (user.player_id == player_id && !user.gamertag.empty()) {
      *local_controller = i;
      return user.gamertag;
    }
  }
  // Boards come before friends, and the first row with a name wins, so a player with differing
  // names gets the one from the lowest-numbered view. Rows without a name are passed over.
  system::xam::LeaderboardStore& boards = system::xam::LeaderboardStore::Get();
  for (uint32_t view = 0; view < system::xam::kLeaderboardViewCount; ++view)
    for (const system::xam::LeaderboardEntry& entry : boards.ForPlayers(view, {player_id}))
      if (!entry.name.empty()) return entry.name;
  for (const auto& [id, name] : boards.Friends())
    if (id == player_id) return name;
  // Empty tells the caller that no name is known; the gamer card then shows its text for an
  // unknown player.
  return {};
}

}  // namespace

PanelLanguage PanelLanguageFor(uint32_t console_language) {
  if (console_language == kernel::kConsoleLanguageGerman) return PanelLanguage::kGerman;
  if (console_language == kernel::kConsoleLanguageFrench) return PanelLanguage::kFrench;
  return PanelLanguage::kEnglish;
}

// The flag is read at each call, so a changed setting counts from the next call on.
PanelLanguage CurrentPanelLanguage() { return PanelLanguageFor(cvar::FLAGS_console_language); }

// A value outside the table, kCount included, gives an empty string and never null, so Fill can
// take the result as it is.
const char* Text(PanelText text, PanelLanguage language) {
  size_t index = size_t(text);
  return index < kTexts.size() ? Pick(kTexts[index], language) : "";
}

// With the values "3" and "12", "{1} of {2} unlocked" becomes "3 of 12 unlocked".
std::string Fill(PanelText text, PanelLanguage language, std::initializer_list<std::string> values) {
  // One pass over the template, so a value that looks like a place stays as it is.
  const std::string_view source = Text(text, language);
  std::string out;
  for (size_t i = 0; i < source.size(); ++i) {
    // A place is exactly a brace, one digit from 1 and a brace, so nine values are the limit. The
    // length test comes before the two look-ahead reads, and a number with no value behind it,
    // such as {2} when one value is given, is copied as ordinary text.
    if (source[i] == '{' && i + 2 < source.size() && source[i + 2] == '}' && source[i + 1] >= '1' &&
        size_t(source[i + 1] - '1') < values.size()) {
      out += values.begin()[source[i + 1] - '1'];
      // Skips the digit and the closing brace; the loop's own step passes the opening one.
      i += 2;
    } else {
      out += source[i];
    }
  }
  return out;
}

// Gives one row per title achievement whatever the player has earned, so the row count is also the
// total shown in the panels.
std::vector<AchievementRow> TitleAchievements(uint64_t player_id, PanelLanguage language) {
  std::vector<uint32_t> earned;
  // For id 0 the store is not asked and the list stays empty, which leaves each row locked.
  if (player_id) earned = system::xam::AchievementStore::Get().Read(player_id);
  std::vector<AchievementRow> rows;
  for (uint32_t id = 1; id <= system::xam::kTitleAchievementCount; ++id) {
    const AchievementText& text = kAchievements[id - 1];
    // Only membership counts: an id listed twice unlocks one row, and a listed id outside the
    // title's range unlocks none.
    rows.push_back({id, Pick(text.name, language), Pick(text.description, language),
                    std::find(earned.begin(), earned.end(), id) != earned.end()});
  }
  return rows;
}

// An id outside the table is shown by its number instead of being looked up: 13 gives "Achievement
// unlocked: #13" in English.
std::string AchievementToastText(uint32_t id, PanelLanguage language) {
  const std::string name = id >= 1 && id <= system::xam::kTitleAchievementCount
                               ? Pick(kAchievements[id - 1].name, language)
                               : "#" + std::to_string(id);
  return Fill(PanelText::kAchievementToast, language, {name});
}

// Which arguments matter depends on the panel: sign-in uses neither `controller` nor `player_id`,
// achievements go by whoever is signed in on `controller`, and the gamer card goes by `player_id`
// alone. The two hints are set for every panel, kNone included.
PanelModel BuildPanelModel(Panel panel, int controller, uint64_t player_id, PanelLanguage language) {
  PanelModel model;
  model.panel = panel;
  model.language = language;
  model.confirm_hint = Text(PanelText::kConfirm, language);
  model.back_hint = Text(PanelText::kBack, language);
  ConsoleUsers& users = ConsoleUsers::Get();
  // Keeps an out-of-range controller from being passed to users.User; the achievements panel then
  // works with a default ConsoleUser.
  const bool valid_controller = controller >= 0 && controller < system::xam::kMaxUsers;
  switch (panel) {
    case Panel::kNone:
      break;
    case Panel::kSignin:
      model.title = Text(PanelText::kSigninTitle, language);
      // Every controller gets a row, signed in or not, so a row's index in the list equals its
      // controller number.
      for (int i = 0; i < system::xam::kMaxUsers; ++i) {
        system::xam::ConsoleUser user = users.User(i);
        SigninRow row;
        row.controller = i;
        // Controllers count from 0 in the code and from 1 on the screen: index 0 is "Controller
        // 1".
        row.label = Fill(PanelText::kController, language, {std::to_string(i + 1)});
        if (user.player_id) {
          row.player = user.gamertag;
          // Any sign-in state other than online is shown as local.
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
      // Without a player this still lists the achievements, all locked, under the subtitle that
      // says nobody is signed in.
      model.achievements = TitleAchievements(user.player_id, language);
      // Counts unlocked rows, not entries of the earned list, so the first number cannot exceed
      // the second: earned ids 2, 5 and 40 give "2 of 12 unlocked".
      const auto unlocked = std::count_if(model.achievements.begin(), model.achievements.end(),
                                          [](const AchievementRow& row) { return row.unlocked; });
      model.summary = Fill(PanelText::kUnlockedCount, language,
                           {std::to_string(unlocked), std::to_string(model.achievements.size())});
      break;
    }
    case Panel::kGamerCard: {
      model.title = Text(PanelText::kGamerCardTitle, language);
      int local = -1;
      // Sets `local` as well: the controller the player is signed in on, or -1 when the name came
      // from a board or a friend, or was not found.
      std::string name = NameOf(player_id, &local);
      model.subtitle = name.empty() ? Text(PanelText::kUnknownPlayer, language) : name;
      // The card has two lines for a player who is not signed in here and three for one who is, so
      // a line's position does not tell its meaning.
      if (local >= 0) model.lines.push_back(Fill(PanelText::kSignedInOn, language, {std::to_string(local + 1)}));
      std::vector<AchievementRow> rows = TitleAchievements(player_id, language);
      const auto unlocked =
          std::count_if(rows.begin(), rows.end(), [](const AchievementRow& row) { return row.unlocked; });
      model.lines.push_back(
          Fill(PanelText::kAchievementsOf, language, {std::to_string(unlocked), std::to_string(rows.size())}));
      // Holds 16 hexadecimal digits and the closing zero, 17 characters in all. The id is padded
      // with zeros: 0xAB becomes "00000000000000AB".
      char id[20];
      std::snprintf(id, sizeof(id), "%016llX", static_cast<unsigned long long>(player_id));
      model.lines.push_back(Fill(PanelText::kPlayerId, language, {id}));
      break;
    }
  }
  return model;
}

}  // namespace vos::ui
