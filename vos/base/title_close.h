// The way out of a running title for the layers below the runtime (a signal, the title asking for the system menu):
// the runtime installs its close (runtime/close.h: the state hash, the last saves, the closing lines) when it loads,
// and the game what it has due to save at that close.
#pragma once

#include <chrono>
#include <string>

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

// The saves a title has due when it closes and has not asked for yet: changes it keeps in its own memory until a
// screen is left, the saves of a round that it asks for a frame after the round ends. The game installs both: the
// close has the title's own thread make them (kernel/title_last_saves.h), and names them when it cannot.
// Any thread: what is due, as a phrase for the close's line ("the options changed in Options"); empty when nothing is.
using TitleSavesDue = std::string (*)();
// The title's own thread: asks for what is due, by the paths play uses, and moves the title's requests one step on;
// true while one has not ended.
using TitleSavesStep = bool (*)();
void SetTitleSaves(TitleSavesDue due, TitleSavesStep step);
// What is due now; empty with nothing installed.
std::string TitleSavesDueNow();
// One step of the installed saves; false with nothing installed.
bool StepTitleSaves();

// Marks the close begun; true when some thread had begun it already.
bool BeginTitleClose();
// Whether some thread has begun the close.
bool TitleClosing();

}  // namespace vos
