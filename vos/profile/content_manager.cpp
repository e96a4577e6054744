/*
 * Builds the per-title content paths and clears leftover temporaries from them. The clean-up finds
 * title folders by the eight-digit name TitleFolder gives them, so the two must change together.
 */
#include "vos/profile/content_manager.h"

#include <fmt/format.h>

#include "vos/profile/atomic_file.h"

namespace vos::system::xam {

namespace fs = std::filesystem;

// Earlier versions kept the title's unlocks here; a save of theirs left half-done is still ours to clear.
constexpr char kOldAchievementsFile[] = "achievements.txt";

fs::path ContentManager::TitleFolder(const fs::path& user_root, uint32_t title_id) {
  return user_root / "content" / fmt::format("{:08X}", title_id);
}

fs::path ContentManager::ResolveGameUserContentPath() const {
  // An empty title_id_ would throw if called, so 0 stands in and the path becomes
  // content/00000000/profile.
  return TitleFolder(user_root_, title_id_ ? title_id_() : 0u) / "profile";
}

int ContentManager::RemoveStaleTemporaries(const fs::path& user_root) {
  int removed = 0;
  for (const fs::path& title : FoldersIn(user_root / "content", [](std::string_view n) { return IsUpperHex(n, 8); })) {
    // The xam:: prefix is needed: inside this member the plain name would find the member itself,
    // not the per-folder function.
    removed +=
        xam::RemoveStaleTemporaries(title, [](std::string_view name) { return name == kOldAchievementsFile; });
    for (const fs::path& settings : FoldersIn(title, [](std::string_view n) { return n == "profile"; }))
      removed += xam::RemoveStaleTemporaries(settings, [](std::string_view name) { return IsUpperHex(name, 8); });
  }
  return removed;
}

}  // namespace vos::system::xam
