// The one way out of a running title (its window closing, a signal, the title asking for the system menu): the
// state hash, the title's last saves, the closing summary lines, then the hard exit.
#pragma once

#include <chrono>

#include "vos/base/title_close.h"

namespace vos {

// How long a closer on another thread waits for the title to finish its frame and take the state hash.
constexpr int kCloseHashWaitMs = 2000;
// How long the close lets the saves under way finish (a slow, busy or network disk), from its start; well inside
// the time a service manager gives a stopping program before it kills it.
constexpr std::chrono::seconds kSaveWaitLimit{60};

// Writes the closing lines and ends the process with ExitCodeFor(0), or 1 when a save could not be finished.
// `on_title_thread`: the caller is the title's own thread (the hash is taken directly), else it is asked for, and
// waited for longer while the title is saving. Saves under way may finish within kSaveWaitLimit; later ones are
// held back. A second caller (a signal during the close) waits for the first to finish.
[[noreturn]] void CloseTitleAndExit(bool on_title_thread);
// The quick close (a second signal): the state hash (waiting for the title's frame to end as the close does),
// the summary lines unless the close under way wrote them, then the hard exit without the title's last saves;
// each save under way is named as abandoned, and the exit code is then 1.
[[noreturn]] void CloseTitleAtOnceAndExit();
// For a test: what the two closes end the process with in place of std::_Exit. It must not return (a test parks
// the thread); null puts std::_Exit back.
void SetProcessExitForTesting(void (*exit)(int code));
// For a test: how long the close lets saves under way finish in place of kSaveWaitLimit.
void SetSaveWaitLimitForTesting(std::chrono::milliseconds limit);

}  // namespace vos
