#include "vos/profile/content_manager.h"

#include <fmt/format.h>

namespace vos::system::xam {

std::filesystem::path ContentManager::ResolveGameUserContentPath() const {
  return user_root_ / "content" / fmt::format("{:08X}", title_id_ ? title_id_() : 0u) / "profile";
}

}  // namespace vos::system::xam
