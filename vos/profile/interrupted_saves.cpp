/*
 * Warns about links in the user folder, then runs the clean-up of the three stores and the content
 * manager and returns the sum of their counts.
 */
#include "vos/profile/interrupted_saves.h"

#include <system_error>

#include "vos/logging/log.h"
#include "vos/profile/atomic_file.h"
#include "vos/profile/content_manager.h"
#include "vos/profile/leaderboard_store.h"
#include "vos/profile/online_requests.h"
#include "vos/profile/profile_settings.h"

namespace vos::system::xam {

namespace fs = std::filesystem;

namespace {

// The clean-up never enters a link, nor do the stores read or write through one; a person learns here why the
// saves below it are not kept.
void SayLinkedFolders(const fs::path& user_root) {
  auto linked = [](const fs::path& path) {
    std::error_code ec;
    // symlink_status looks at the link itself, where status would follow it to its target. A
    // missing path is simply no link.
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return false;
    logging::Core()->warn(
        "{} is a link to {}; the program never reads or writes through a link in the user folder, so it is left "
        "as it is: not cleaned up, and the saves that would go through it are held back",
        path.string(), fs::read_symlink(path, ec).string());
    return true;
  };
  for (const char* top : {"profiles", "content"}) {
    const fs::path folder = user_root / top;
    if (linked(folder)) continue;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    // The error_code forms keep an unreadable or missing folder from throwing; the loop just ends.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code type_ec;
      const std::string name = it->path().filename().string();
      const bool ours = std::string_view(top) == "profiles" ? IsUpperHex(name, 16) : IsUpperHex(name, 8);
      // The call to linked both warns and stops the walk from going below a linked folder.
      if (!ours || linked(it->path())) continue;
      // Called only for its warning. Title folders have a profile folder to check one level
      // further down; those under profiles are not searched deeper.
      if (std::string_view(top) == "content" && it->is_directory(type_ec)) linked(it->path() / "profile");
    }
  }
}

}  // namespace

int RemoveInterruptedSaves(const fs::path& user_root) {
  SayLinkedFolders(user_root);
  return LeaderboardStore::RemoveStaleTemporaries(user_root) + ProfileSettingsStore::RemoveStaleTemporaries(user_root) +
         AchievementStore::RemoveStaleTemporaries(user_root) + ContentManager::RemoveStaleTemporaries(user_root);
}

}  // namespace vos::system::xam
