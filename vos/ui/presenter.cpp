/*
 * Keeps one process-wide count of presented frames, with relaxed atomics because it orders no
 * other data.
 */
#include "vos/ui/presenter.h"

#include <atomic>

namespace vos::ui {
namespace {
std::atomic<uint64_t> g_presented_frames{0};
}
void NotePresentedFrame() { g_presented_frames.fetch_add(1, std::memory_order_relaxed); }
uint64_t PresentedFrameCount() { return g_presented_frames.load(std::memory_order_relaxed); }
}  // namespace vos::ui
