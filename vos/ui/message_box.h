#pragma once

#include <string>
#include <string_view>

namespace vos::ui {

enum class MessageBoxType : int { kInformation = 0, kWarning = 1, kError = 2 };

// A modal message box when a display is there; with --headless (or no video) the text is only logged, so
// nothing ever waits for a person.
void ShowSimpleMessageBox(MessageBoxType type, std::string_view text);
// The same, but with no box either when stderr is a terminal: for a refusal the log has already put on stderr,
// where the person who started the program reads it; a box would hold that terminal until clicked.
void ShowMessageBoxUnlessTerminal(MessageBoxType type, std::string_view text);
// Whether a box is put up (and waits for a click): with SDL's video driver `driver` (empty: video not started), a
// display to show it on, not --headless, and for ShowMessageBoxUnlessTerminal (`unless_terminal`) a stderr that is
// no terminal.
bool ShowsMessageBox(std::string_view driver, bool headless, bool unless_terminal, bool stderr_is_terminal);

// While one is alive, a process this one forks (the window system's box is drawn by a child process) is killed
// when the forking thread's process ends, and takes the default action for SIGTERM, SIGINT, SIGHUP and SIGXCPU,
// unblocked (a box left on the screen of a program that has ended would wait for a click that answers nobody), and
// for SIGPIPE and SIGXFSZ, which this program ignores.
class MessageBoxChildGuard {
 public:
  MessageBoxChildGuard();
  ~MessageBoxChildGuard();
  MessageBoxChildGuard(const MessageBoxChildGuard&) = delete;
  MessageBoxChildGuard& operator=(const MessageBoxChildGuard&) = delete;
};

// Whether this process is a child forked while a MessageBoxChildGuard was alive (the window system's box): it ends
// on its own, and never runs the program's close.
bool InMessageBoxChild();

// `text` broken at spaces into lines of at most `columns` characters (UTF-8 counted by character; a word longer
// than a line stands alone on its own). The window system's box does not wrap: a long line runs off the screen.
std::string WrapMessageText(std::string_view text, size_t columns);

}  // namespace vos::ui
