// The way out of a running title for the layers below the runtime (a signal, the title asking for the system menu):
// the runtime installs its close (runtime/close.h: the state hash, the last saves, the closing lines) when it loads.
#pragma once

#include <chrono>

namespace vos {

using TitleCloser = void (*)(bool on_title_thread);
void SetTitleCloser(TitleCloser closer);
// Runs the installed close, which does not return; with none installed, exits with ExitCodeFor(0).
[[noreturn]] void CloseTitle(bool on_title_thread);

// A second signal: the quick way out, which waits for no close already under way but still writes the closing
// lines that close has not written yet.
using QuickTitleCloser = void (*)();
void SetQuickTitleCloser(QuickTitleCloser closer);
// Runs the installed quick close, which does not return; with none installed, exits with ExitCodeFor(0).
[[noreturn]] void CloseTitleAtOnce();
// How long the quick close may take before the process ends without it: past its wait for the state hash, with
// room to write the lines. What the close under way holds (a save on a hung disk, a log nobody reads) may hold
// the quick close too; the program ends all the same.
constexpr std::chrono::milliseconds kQuickCloseLimit{5000};
// The exit code of a process ended past that limit, its quick close unfinished: a save still under way is cut off
// there, unsaid, so the run did not end well; else the usual code.
int ExitCodeForUnfinishedClose();

// Marks the close begun; true when some thread had begun it already.
bool BeginTitleClose();
// Whether some thread has begun the close.
bool TitleClosing();

}  // namespace vos
