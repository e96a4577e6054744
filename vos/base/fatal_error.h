// Whether the run has failed. A fatal error may be found on any thread while another closes the window (the
// frame limit, for one); whichever way the process ends, it then ends with exit code 1.
#pragma once

namespace vos {

// Marks the run as failed; safe from any thread, idempotent.
void NoteFatalError();
bool FatalErrorNoted();
// A start-up refused with a message box, which waits for a person: the run has failed (a fatal error), and a signal
// while the box shows ends the program at once, for no title runs that the close would end.
void NoteStartRefused();
bool StartRefused();
// 1 after a fatal error, otherwise `normal`.
int ExitCodeFor(int normal);
// A test process runs many "runs": each starts clean.
void ResetFatalErrorForTesting();

}  // namespace vos
