#include "support/guest_fixture.h"

#include <spdlog/sinks/ringbuffer_sink.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xmmintrin.h>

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

struct LogCapture::Impl {
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096);
};

LogCapture::LogCapture() : impl_(std::make_shared<Impl>()) {
  impl_->sink->set_pattern("%v");
  vos::logging::AddSink(impl_->sink);
}
LogCapture::~LogCapture() { vos::logging::RemoveSink(impl_->sink); }

std::vector<std::string> LogCapture::lines() const { return impl_->sink->last_formatted(); }

bool LogCapture::Contains(std::string_view text) const {
  for (const std::string& line : lines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace ozu::test
