// What the program sets up before anything else runs.
#pragma once

namespace vos {

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null: the first file the program opened would
// otherwise take the number, and the log lines meant for stderr would be written into it. A write to a pipe that
// nobody reads any more (a `| head` that ended) or past the file size limit fails with EPIPE or EFBIG, as a full
// disk fails, instead of ending the program before its saves.
void PrepareProcess();

}  // namespace vos
