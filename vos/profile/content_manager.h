// Where a title's saved content lives under the user data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

namespace vos::system::xam {

class ContentManager {
 public:
  // `title_id` is asked each time: the title is known only once its image is loaded.
  ContentManager(std::filesystem::path user_root, std::function<uint32_t()> title_id)
      : user_root_(std::move(user_root)), title_id_(std::move(title_id)) {}
  // <user data>/content/<title id in 8 hex digits>
  static std::filesystem::path TitleFolder(const std::filesystem::path& user_root, uint32_t title_id);
  // <user data>/content/<title id in 8 hex digits>/profile
  std::filesystem::path ResolveGameUserContentPath() const;
  const std::filesystem::path& user_root() const { return user_root_; }
  // What a save killed half-way left beside the titles' files under `user_root` (the achievements each title's
  // folder holds, the profile settings); returns how many went.
  static int RemoveStaleTemporaries(const std::filesystem::path& user_root);

 private:
  std::filesystem::path user_root_;
  std::function<uint32_t()> title_id_;
};

}  // namespace vos::system::xam
