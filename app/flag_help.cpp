/*
 * Turns the registered flags into the terminal help and the Markdown flags table, and answers the
 * command-line requests for them. CollectFlagHelp joins what vos::cvar knows of each flag with its
 * row in kNotes, and both printed forms are rendered from that one list. Texts are kept as
 * Markdown throughout; the terminal form strips the backticks at the last moment. RunEntry asks
 * AnswerInfoRequest before it reads any flag, so help is answered even when other arguments are
 * wrong.
 */
#include "app/flag_help.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <string_view>

#include "app/ozu_recompiled_app.h"
#include "vos/cvar/cvar.h"
#include "vos/filesystem/filesystem.h"
#include "vos/ui/message_box.h"

#ifndef OZU_VERSION
#error "OZU_VERSION comes from the project's version in CMake"
#endif

namespace ozu {
namespace {

// What a flag's one-line description leaves out, in the order the flags are listed. `default_text` replaces the
// registered default where that would mislead (an empty text that means "worked out at start-up"); "{range}" in a
// note stands for the range the flag's declaration gives.
struct FlagNote {
  // Compared exactly with the registered name, so it is written without the leading dashes.
  const char* name;
  // Null keeps the registered default, which CollectFlagHelp then quotes itself; a text given here
  // is used as it stands and needs its own backticks.
  const char* default_text;
  // Null adds nothing to the flag's registered description.
  const char* note;
};

// Row order is the order of the printed list, so moving a row moves its flag in both outputs. A
// row with two nulls, such as fullscreen, changes no text and serves only to fix that flag's
// position.
constexpr FlagNote kNotes[] = {
    {"game_data_root", "(required; `game` in the shipped config)",
     "the build writes one to `build/game/`, beside the program, and its config names it"},
    {"user_data_root", "`~/.local/share/ozu_recompiled`",
     "under `$XDG_DATA_HOME` when that is absolute, else `$HOME/.local/share`, else the account's home's; a HOME that "
     "does not exist ends start-up with exit code 1; holds the profile, achievements and scores"},
    {"cache_root", "`<user data>/cache`", "shader storage per title"},
    {"update_data_root", nullptr,
     "an existing folder or empty, anything else ends start-up with exit code 1; this game reads nothing from it"},
    {"metadata_root", nullptr,
     "an existing folder or empty, anything else ends start-up with exit code 1; this game reads nothing from it"},
    {"gpu_plugin", "empty (`opengl` in the shipped config)",
     "`opengl` draws through an OpenGL 3.3 core context, and a driver without one ends start-up with exit code 1 "
     "(try a newer driver, or `--gpu_plugin=`); with none the window shows no picture (a warning) and no overlays"},
    {"fullscreen", nullptr, nullptr},
    {"log_file", "`logs/ozu_recompiled.log` beside the executable",
     "appended to, so the previous run's trail survives (a log past 16 MiB moves to `<file>.1` first, replacing "
     "only an older log there); a file that exists and is not this program's log is never written: the program "
     "stops with exit code 1"},
    {"log_level", nullptr, "per category in `[Logging.categories]` of the config file"},
    {"log_verbose", nullptr, nullptr},
    {"voscrt_heap_size_mb", nullptr, "{range}; any other size ends start-up with exit code 1"},
    {"max_frames", nullptr,
     "for tests: the window closes through the same path as a person closing it, and the program exits 0 (1 if a "
     "fatal error was reported); a title that presents no frame within 120 seconds fails with exit code 1"},
    {"headless", nullptr,
     "for tests and CI: SDL's `offscreen` video driver needs no X server (OpenGL through EGL)"},
    {"throttle", nullptr, nullptr},
    {"input_script", nullptr,
     "a script that cannot be read, a line that is not an event, a control there is not (said with the controls "
     "there are) and a value out of range end start-up with the file and line named and exit code 1"},
    {"console_language", nullptr, "3 shows the German texts, 4 the French, any other the English"},
    {"console_region", "`255` (0x00FF)",
     "{range}, given in decimal (255, 511, 257, 766); with `console_language` 0, region 257 gives language 2, the "
     "others of high byte 0x01 give 7 and any other region 1"},
    {"console_users", nullptr, "\"online\" needs no network; a bad value ends start-up with exit code 1"},
    {"console_friends", nullptr, "a bad value ends start-up with exit code 1"},
    {"start_mode", nullptr,
     "modes 6 and 7 play with pads 0 and 1, and a missing pad pauses play (an `input_script` line for pad 1 "
     "connects it); any other value ends start-up with exit code 1"},
    {"random_seed", nullptr,
     "anything else ends start-up with exit code 1; with `start_mode`, `input_script` and `max_frames` a headless "
     "run gives the same state hash every time"},
    {"bind_debug_overlay", nullptr, "frame time and rate; a key is F1 to F12, Backtick, Enter or SDL's name of it"},
    {"bind_console", nullptr, "the last 2048 log lines"},
    {"bind_settings", nullptr, "the settings overlay saves into the config file"},
    {"bind_achievements", nullptr, nullptr},
};

// Gives a pointer into the constant table, valid for the whole run, or null for a flag without a
// row; callers must test it before use.
const FlagNote* NoteFor(std::string_view name) {
  for (const FlagNote& note : kNotes)
    if (name == note.name) return &note;
  return nullptr;
}

// Sort rank of a flag: its row number, or the table's length when it has no row. That length is
// greater than every row number, so flags without a note sort after all those with one.
size_t NoteIndex(std::string_view name) {
  for (size_t i = 0; i < std::size(kNotes); ++i)
    if (name == kNotes[i].name) return i;
  return std::size(kNotes);
}

// A terminal would show the Markdown quoting literally: "`opengl` in the shipped config" becomes
// "opengl in the shipped config".
std::string WithoutBackticks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '`') out += c;
  return out;
}

// The category is tested before the type, so a key bind asks for a key whatever type it is
// registered with. Only a switch has its value in square brackets, because a bare --name already
// sets it to true.
std::string ValueShape(const FlagHelp& flag) {
  if (flag.category == "Binds") return "=<key>";
  switch (flag.type) {
    case vos::cvar::kFlagBool:
      return "[=true|false]";
    case vos::cvar::kFlagInt32:
    case vos::cvar::kFlagUint32:
    case vos::cvar::kFlagDouble:
      return "=<number>";
    case vos::cvar::kFlagPath:
      return "=<path>";
    // Types without a case of their own fall here and are shown as text.
    default:
      return "=<text>";
  }
}

// Wraps to the width left beside the indent: 100 columns with an indent of 6 spaces wrap at 94.
// The indent must be shorter than the columns, for the subtraction is unsigned and would wrap
// round to a huge width.
std::string Indented(std::string_view text, size_t columns, std::string_view indent) {
  std::string wrapped = vos::ui::WrapMessageText(text, columns - indent.size());
  std::string out(indent);
  for (char c : wrapped) {
    out += c;
    // The first line got its indent when the string was built; each further line gets one straight
    // after its line break.
    if (c == '\n') out += indent;
  }
  return out + "\n";
}

}  // namespace

std::vector<FlagHelp> CollectFlagHelp() {
  std::vector<vos::cvar::FlagInfo> flags = vos::cvar::ListFlags();
  std::stable_sort(flags.begin(), flags.end(), [](const auto& a, const auto& b) {
    // Two flags without a row share the same rank, so they fall through to the comparison by
    // category and then name. Two flags with rows of their own differ in rank and never get that
    // far.
    size_t ia = NoteIndex(a.name), ib = NoteIndex(b.name);
    if (ia != ib) return ia < ib;
    return std::tie(a.category, a.name) < std::tie(b.category, b.name);
  });
  std::vector<FlagHelp> out;
  for (const vos::cvar::FlagInfo& info : flags) {
    const FlagNote* note = NoteFor(info.name);
    // The default text stays blank here and is filled in just below, from the note or from the
    // registered value.
    FlagHelp help{info.name, info.type, info.category, {}, info.description};
    // A note's wording wins over the registered default. Without one, a default of 5 is shown as
    // `5` in backticks, and an empty default as the word empty, so that the column is never blank.
    if (note && note->default_text)
      help.default_text = note->default_text;
    else
      help.default_text = info.default_value.empty() ? "empty" : "`" + info.default_value + "`";
    // The separator is added only after an existing description; a flag described by its note
    // alone does not begin with a semicolon.
    if (note && note->note)
      help.meaning += std::string(help.meaning.empty() ? "" : "; ") + vos::cvar::WithRange(note->note, info.range);
    out.push_back(std::move(help));
  }
  return out;
}

std::vector<std::string> NotedFlagNames() {
  std::vector<std::string> names;
  for (const FlagNote& note : kNotes) names.emplace_back(note.name);
  return names;
}

std::string VersionText() { return std::string(OzuRecompiledApp::kName) + " " + OZU_VERSION; }

std::string HelpText() {
  constexpr size_t kColumns = 100;
  const std::string name = OzuRecompiledApp::kName;
  // The same path that VosApp::ResolvePaths builds, the executable's folder plus the name and
  // .toml, so the help names the file the program will look for.
  const std::string config = (vos::filesystem::GetExecutableFolder() / (name + ".toml")).string();
  std::string out = VersionText() + "\n\nUsage: " + name + " --game_data_root=<folder> [--flag=value ...]\n\n";
  out += vos::ui::WrapMessageText(
             "Each flag is given as --name=value (a bare --name sets a switch to true); the program takes no other "
             "arguments. The same flags can come from the environment as OZU_<name>=value, and from the config "
             "file " + config +
             " as name = value lines in any table (the settings overlay, F4, saves each flag under the table of "
             "its category, shown in brackets below; a relative path there is taken from the file's folder). A path "
             "that begins with ~/ is taken from the home folder ($HOME), wherever it is given. The "
             "command line wins over the environment, which wins over the file. A value that does not suit its "
             "flag, an argument that is not a flag, and a flag's name mistyped (a letter or two off) stop the "
             "program at start-up with exit code 1.",
             kColumns) +
         "\n";
  std::string category;
  for (const FlagHelp& flag : CollectFlagHelp()) {
    // For gpu_plugin the heading reads: --gpu_plugin=<text>  [GPU]  default: empty (opengl in the
    // shipped config).
    out += "\n  --" + flag.name + ValueShape(flag) + "  [" + flag.category + "]  default: " +
           WithoutBackticks(flag.default_text) + "\n";
    // The indent sets the meaning deeper than the flag's own line, which starts after two spaces.
    out += Indented(WithoutBackticks(flag.meaning), kColumns, "      ");
  }
  out += "\n  -h, --help\n      this list; --help=markdown prints it as the flags table of docs/flags.md\n";
  out += "  --version\n      the program's name and version\n";
  return out;
}

std::string FlagsTableMarkdown() {
  // Backticks are kept here because the result is Markdown. Nothing escapes a vertical bar, so
  // notes and descriptions must not contain one: it would start a new cell.
  std::string out = "| flag | default | meaning |\n|---|---|---|\n";
  for (const FlagHelp& flag : CollectFlagHelp())
    out += "| `" + flag.name + "` | " + flag.default_text + " | " + flag.meaning + " |\n";
  return out;
}

// The first request found is the one answered: with --version --help only the version is printed.
// Arguments that are no request are passed over without complaint, since judging them is left to
// vos::cvar::Init.
std::optional<int> AnswerInfoRequest(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    std::string text;
    if (arg == "-h" || arg == "--help" || arg == "--help=true")
      text = HelpText();
    else if (arg == "--help=markdown")
      text = FlagsTableMarkdown();
    else if (arg == "--version")
      text = VersionText() + "\n";
    else
      continue;
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return 0;
  }
  return std::nullopt;
}

// Names without dashes, which RunEntry hands to vos::cvar::Init. A request added to
// AnswerInfoRequest needs its name here too.
std::vector<std::string> InfoRequestNames() { return {"help", "version"}; }

}  // namespace ozu
