// Where a test or benchmark keeps what it (or the game under it) writes: a folder of this process's own under the
// system's temporary folder, never that folder itself, so that processes running side by side cannot read each
// other's saves.
#pragma once

#include <filesystem>
#include <string>

namespace ozu::test {

// Made on first use and removed, with everything in it, when the process ends. A process started by a test (a
// death test's own run) gets a folder inside its parent's, so that one the child leaves goes with the parent's. One
// that a killed process left behind is removed by the next process that makes its folder.
const std::filesystem::path& ScratchFolder();

// `name` inside ScratchFolder(), made empty (what an earlier test there left is gone).
std::filesystem::path FreshScratchFolder(const std::string& name);

// FreshScratchFolder named after `prefix` and the running test.
std::filesystem::path FreshTestFolder(const std::string& prefix);

}  // namespace ozu::test
