// The console kernel's state for one title: its id, the guest threads' stacks, the signed-in profile, the
// title's content and achievements.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

namespace vos {
class GuestMemory;
class Runtime;
}  // namespace vos
namespace vos::system::xam {
class AchievementManager;
class ContentManager;
class UserProfile;
}  // namespace vos::system::xam

namespace vos::kernel {

class KernelState {
 public:
  KernelState(Runtime* runtime, GuestMemory* memory, std::filesystem::path user_root);
  ~KernelState();

  Runtime* runtime() const { return runtime_; }
  const std::filesystem::path& user_root() const { return user_root_; }
  GuestMemory* memory() const { return memory_; }

  uint32_t title_id() const { return title_id_.load(); }
  // Set once the image is loaded; the title's achievements are offered from then on.
  void set_title_id(uint32_t title_id);

  system::xam::UserProfile* user_profile() const { return user_profile_.get(); }
  system::xam::ContentManager* content_manager() const { return content_manager_.get(); }
  // Null until the title id is known.
  system::xam::AchievementManager* achievement_manager() const { return achievement_manager_.get(); }

  // Stops the title: pending profile and save writes are finished before this returns, so ending the process
  // right after loses nothing.
  void TerminateTitle();
  bool terminating() const { return terminating_.load(); }

  // Starts the title services (content folders and the signed-in profile); done by InitializeKernel.
  void StartServices();

  // Guest stack space (committed, page aligned) in the stack region; 0 when it is used up.
  uint32_t AllocateStackRegion(uint32_t size);

 private:
  Runtime* runtime_;
  GuestMemory* memory_;
  std::filesystem::path user_root_;
  std::atomic<uint32_t> title_id_{0};
  std::atomic<bool> terminating_{false};
  std::unique_ptr<system::xam::ContentManager> content_manager_;
  std::unique_ptr<system::xam::UserProfile> user_profile_;
  std::unique_ptr<system::xam::AchievementManager> achievement_manager_;
  std::mutex stack_lock_;
  uint32_t next_stack_;
};

// Kernel start-up for a runtime (the runtime configuration's kernel start function).
void InitializeKernel(Runtime* runtime, KernelState* kernel_state);

}  // namespace vos::kernel
