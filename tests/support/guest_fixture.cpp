#include "support/guest_fixture.h"

#include <spdlog/sinks/base_sink.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <deque>
#include <mutex>

#include "vos/crt/startup.h"
#include "vos/logging/logging.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_layout.h"
#include "vos/ppc/function_registry.h"
#include "vos/ppc/thread_context.h"

namespace ozu::test {

GuestMachine::GuestMachine() {
  vos::InstallGuestFaultHandler();
  memory_ = vos::GuestMemory::Create();
  if (!memory_) throw std::runtime_error("cannot reserve guest memory");
  vos::SetActiveGuestMemory(memory_.get());
  memory_->Commit(vos::layout::kImageBase, vos::layout::kImageSize);
  auto table = vos::FunctionRegistry::Get().BuildMappingTable();
  if (!vos::FillFunctionTable(*memory_, table.data())) throw std::runtime_error("cannot fill function table");
  if (!vos::GuestGlobalRegistry::Place(*memory_)) throw std::runtime_error("cannot place guest globals");
  vos::crt::ClearAtexit();
  if (!heap_.Initialize(*memory_, vos::layout::kHeapBase, kHeapSize)) throw std::runtime_error("cannot make heap");
  vos::SetActiveGuestHeap(&heap_);
  memory_->Commit(kStackBase, kStackSize);
  ctx_ = std::make_unique<vos::PPCContext>();
  std::memset(ctx_.get(), 0, sizeof(vos::PPCContext));
  ctx_->r1.u64 = kStackBase + kStackSize - 0x100;
  ctx_->fpscr = _mm_getcsr();
  vos::SetCurrentContext(ctx_.get());
}

GuestMachine::~GuestMachine() {
  if (vos::CurrentContext() == ctx_.get()) vos::SetCurrentContext(nullptr);
  if (vos::ActiveGuestHeap() == &heap_) vos::SetActiveGuestHeap(nullptr);
}

uint32_t GuestMachine::String(std::string_view text) {
  uint32_t address = heap_.AllocZeroed(uint32_t(text.size() + 1));
  std::memcpy(vos::GuestToHost(address), text.data(), text.size());
  return address;
}

size_t PagesNotInMemory(uint32_t address, uint32_t size) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(vos::GuestToHost(address));
  const uintptr_t first = start & ~(page - 1), end = (start + size + page - 1) & ~(page - 1);
  std::vector<unsigned char> resident((end - first) / page);
  if (mincore(reinterpret_cast<void*>(first), end - first, resident.data()) != 0) return resident.size();
  size_t missing = 0;
  for (unsigned char r : resident) missing += (r & 1) ? 0 : 1;
  return missing;
}

namespace {

// A category made while a capture is attached hands every shared sink the program's pattern; this one keeps its
// own, so what a test reads does not depend on which test made a category first.
class FixedPatternRing final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr size_t kCapacity = 4096;
  FixedPatternRing() { base_sink::set_pattern_("[%n] [%l] %v"); }

  std::vector<std::string> Lines() {
    std::lock_guard guard(mutex_);
    return {lines_.begin(), lines_.end()};
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    if (lines_.size() == kCapacity) lines_.pop_front();
    lines_.emplace_back(formatted.data(), formatted.size());
  }
  void flush_() override {}
  void set_pattern_(const std::string&) override {}
  void set_formatter_(std::unique_ptr<spdlog::formatter>) override {}

 private:
  std::deque<std::string> lines_;
};

}  // namespace

struct LogCapture::Impl {
  std::shared_ptr<FixedPatternRing> sink = std::make_shared<FixedPatternRing>();
};

LogCapture::LogCapture() : impl_(std::make_shared<Impl>()) { vos::logging::AddSink(impl_->sink); }
LogCapture::~LogCapture() { vos::logging::RemoveSink(impl_->sink); }

std::vector<std::string> LogCapture::lines() const { return impl_->sink->Lines(); }

bool LogCapture::Contains(std::string_view text) const {
  for (const std::string& line : lines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace ozu::test
