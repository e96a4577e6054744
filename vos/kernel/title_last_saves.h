// The title's last saves (base/title_close.h: what the game has due when it closes). The close asks for them; the
// title's own thread, the one that may run its code, makes them at the end of its frame, or at once where it waits
// past its last frame, by stepping the game's requests and completing the console's requests as a frame does.
#pragma once

#include <chrono>
#include <functional>

namespace vos::kernel {

// The close, from any thread: the title's thread is to make its last saves, stopping at `deadline`.
void AskForLastSaves(std::chrono::steady_clock::time_point deadline);
// The title's thread at the end of each frame: makes them once they are asked for.
void MakeLastSavesIfAsked();
// The title's thread past the last frame of --max_frames: waits for the close to ask, makes them, and parks.
[[noreturn]] void MakeLastSavesThenPark();
// The title's thread when it runs the close itself: makes them now.
void MakeLastSaves(std::chrono::steady_clock::time_point deadline);
// The close, on another thread: waits until the title's thread has made them. Checks every `step` and gives up
// once `busy` says the title is no longer at work; true when they were made.
bool WaitForLastSaves(std::chrono::milliseconds step, const std::function<bool()>& busy);
// For a test that closes more than once in one process.
void ResetLastSavesForTesting();

}  // namespace vos::kernel
