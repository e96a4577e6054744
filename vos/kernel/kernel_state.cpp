/*
 * Holds what one title needs from start to shutdown: InitializeKernel starts the content and
 * profile services, setting the title id adds achievements, and TerminateTitle flushes what is
 * unsaved. Guest stacks are carved from one region by a cursor that only moves up, under its own
 * lock.
 */
#include "vos/kernel/kernel_state.h"

#include <fmt/format.h>

#include "vos/filesystem/unsaved_changes.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_layout.h"
#include "vos/memory/guest_memory.h"
#include "vos/profile/achievement_manager.h"
#include "vos/profile/content_manager.h"
#include "vos/profile/user_profile.h"

namespace vos::kernel {

KernelState::KernelState(Runtime* runtime, GuestMemory* memory, std::filesystem::path user_root)
    : runtime_(runtime), memory_(memory), user_root_(std::move(user_root)), next_stack_(layout::kStackRegionBase) {}

void KernelState::StartServices() {
  if (content_manager_) return;
  // The callback reads the title id at each call, so the services may start before the id is set.
  content_manager_ =
      std::make_unique<system::xam::ContentManager>(user_root_, [this] { return title_id_.load(); });
  user_profile_ = std::make_unique<system::xam::UserProfile>(content_manager_.get());
}

KernelState::~KernelState() = default;

void KernelState::set_title_id(uint32_t title_id) {
  title_id_ = title_id;
  if (!achievement_manager_) achievement_manager_ = std::make_unique<system::xam::AchievementManager>();
}

void KernelState::TerminateTitle() {
  terminating_ = true;
  if (user_profile_ && !user_profile_->Flush())
    logging::Core()->error("Some profile settings could not be saved");
  // What an error of the moment put off (too many open files for a while) is tried once more.
  filesystem::SaveUnsavedAgain();
}

uint32_t KernelState::AllocateStackRegion(uint32_t size) {
  // Rounds up to whole pages: one byte over a page takes two, and the lowest of them is the guard.
  size = (size + layout::kPageSize - 1) & ~(layout::kPageSize - 1);
  std::lock_guard guard(stack_lock_);
  if (uint64_t(next_stack_) + size > layout::kStackRegionLimit) return 0;
  uint32_t base = next_stack_;
  // The lowest page stays uncommitted: a guard against running off the stack.
  if (!memory_ || !memory_->Commit(base + layout::kPageSize, size - layout::kPageSize)) return 0;
  // Moves on only after the commit succeeded, so a failed call uses up no address space.
  next_stack_ += size;
  return base;
}

void InitializeKernel(Runtime*, KernelState* kernel_state) { kernel_state->StartServices(); }

}  // namespace vos::kernel
