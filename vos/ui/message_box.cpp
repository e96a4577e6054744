#include "vos/ui/message_box.h"

#include <SDL2/SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "vos/base/process_start.h"
#include "vos/cvar/runtime_flags.h"
#include "vos/kernel/error_box_hook.h"
#include "vos/logging/log.h"

namespace vos::ui {

namespace {
size_t Characters(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

std::atomic<int> g_guards{0};
std::atomic<pid_t> g_parent{0};
std::atomic<bool> g_in_child{false};

void InForkedChild() {
  if (g_guards.load(std::memory_order_relaxed) == 0) return;
  g_in_child.store(true, std::memory_order_relaxed);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  sigset_t closing;
  sigemptyset(&closing);
  for (int signal_number : kCloseSignals) {
    if (CloseSignalIgnoredAtStart(signal_number)) continue;  // the box keeps what the program was started with
    ::signal(signal_number, SIG_DFL);
    sigaddset(&closing, signal_number);
  }
  // The program blocks them for its watcher thread; the box has none.
  pthread_sigmask(SIG_UNBLOCK, &closing, nullptr);
  for (int signal_number : {SIGPIPE, SIGXFSZ}) ::signal(signal_number, SIG_DFL);
  if (::getppid() != g_parent.load(std::memory_order_relaxed)) _exit(1);  // the parent went before the request
}

const bool g_fork_handler_installed = (pthread_atfork(nullptr, nullptr, &InForkedChild) == 0);

void ShowErrorBox(std::string_view text) { ShowSimpleMessageBox(MessageBoxType::kError, text); }
const bool g_error_box_installed = kernel::g_error_box_hook.Install(&ShowErrorBox);

}  // namespace

MessageBoxChildGuard::MessageBoxChildGuard() {
  (void)g_fork_handler_installed;
  g_parent.store(::getpid(), std::memory_order_relaxed);
  g_guards.fetch_add(1);
}

MessageBoxChildGuard::~MessageBoxChildGuard() { g_guards.fetch_sub(1); }

bool InMessageBoxChild() { return g_in_child.load(std::memory_order_relaxed); }

std::string WrapMessageText(std::string_view text, size_t columns) {
  std::string out;
  size_t line = 0;  // characters on the line being filled
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(" \n", start);
    if (end == std::string_view::npos) end = text.size();
    if (std::string_view word = text.substr(start, end - start); !word.empty()) {
      size_t length = Characters(word);
      if (line > 0 && line + 1 + length > columns) {
        out += '\n';
        line = 0;
      } else if (line > 0) {
        out += ' ';
        ++line;
      }
      out += word;
      line += length;
    }
    if (end < text.size() && text[end] == '\n') {  // the text's own line breaks stay
      out += '\n';
      line = 0;
    }
    start = end + 1;
  }
  return out;
}

bool ShowsMessageBox(std::string_view driver, bool headless, bool unless_terminal, bool stderr_is_terminal) {
  const bool has_display = !driver.empty() && driver != "offscreen" && driver != "dummy";
  return has_display && !headless && !(unless_terminal && stderr_is_terminal);
}

namespace {
void Show(MessageBoxType type, std::string_view text, bool unless_terminal) {
  std::string message(text);
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  if (!ShowsMessageBox(driver ? driver : "", cvar::FLAGS_headless, unless_terminal, ::isatty(STDERR_FILENO) == 1)) {
    logging::Core()->info("Message box (not shown): {}", message);
    return;
  }
  uint32_t flags = type == MessageBoxType::kError     ? SDL_MESSAGEBOX_ERROR
                   : type == MessageBoxType::kWarning ? SDL_MESSAGEBOX_WARNING
                                                      : SDL_MESSAGEBOX_INFORMATION;
  const std::string shown = WrapMessageText(message, 72);
  MessageBoxChildGuard guard;
  // A failure is no proof that nothing was shown: the system's box may have been on the screen until its process
  // ended unanswered (a signal), and the error is then that of the fallback tried after it.
  if (SDL_ShowSimpleMessageBox(flags, "ozu_recompiled", shown.c_str(), nullptr) != 0)
    logging::Core()->info("Message box (no answer came from it, shown or not: {}): {}", SDL_GetError(), message);
}
}  // namespace

void ShowSimpleMessageBox(MessageBoxType type, std::string_view text) { Show(type, text, false); }

void ShowMessageBoxUnlessTerminal(MessageBoxType type, std::string_view text) { Show(type, text, true); }

}  // namespace vos::ui
