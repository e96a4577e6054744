// The start-up's clean-up after saves that a killed run left half-done. The user data folder may hold the user's
// own files too: each store removes only the temporaries it writes, beside the files it saves.
#pragma once

#include <filesystem>

namespace vos::system::xam {

// A linked folder where the stores keep their files (profiles, a player's, content) is said at warning level and
// left as it is. Returns how many temporary files went.
int RemoveInterruptedSaves(const std::filesystem::path& user_root);

}  // namespace vos::system::xam
