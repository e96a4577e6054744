// Where a thread waits that must never go on while the process ends around it: the title's thread past the last
// frame of --max_frames, a save begun once the close holds saves back, a second close while the first ends the
// process.
#pragma once

namespace vos::thread {

[[noreturn]] void ParkForever();

}  // namespace vos::thread
