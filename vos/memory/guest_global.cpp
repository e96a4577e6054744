/*
 * Collects the guest globals as their constructors run, then gives each an address and fills the
 * tables and texts. Registration and placement share one state object, and an address stays 0
 * until placement assigns it. Later placements keep the addresses but commit the pages and write
 * the contents again, so another guest memory gets the same layout.
 */
#include "vos/memory/guest_global.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "vos/base/byte_order.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"

namespace vos {
namespace {

struct State {
  std::vector<GuestGlobalBase*> globals;
  bool placed = false;
  uint32_t data_end = GuestGlobalRegistry::kDataBase;
  uint32_t extended_end = GuestGlobalRegistry::kExtendedBase;
};
// Built on first use, so globals of other source files can register during static initialisation
// in whatever order those files run.
State& S() {
  static State state;
  return state;
}

// `a` must be a power of two: 0x82180005 aligned to 16 gives 0x82180010.
uint32_t AlignUp(uint32_t v, uint32_t a) { return (v + a - 1) & ~(a - 1); }

}  // namespace

GuestGlobalBase::GuestGlobalBase(const char* name, uint32_t size, uint32_t alignment)
    : name_(name), size_(size), alignment_(alignment) {
  S().globals.push_back(this);
}

bool GuestGlobalRegistry::Place(GuestMemory& memory) {
  State& s = S();
  if (!s.placed) {
    s.placed = true;
    // Sorting makes the addresses independent of the registration order and puts equal names side
    // by side for the check below.
    std::sort(s.globals.begin(), s.globals.end(),
              [](GuestGlobalBase* a, GuestGlobalBase* b) { return std::strcmp(a->name(), b->name()) < 0; });
    for (size_t i = 1; i < s.globals.size(); ++i) {
      if (std::strcmp(s.globals[i - 1]->name(), s.globals[i]->name()) == 0) {
        logging::Core()->critical("Guest global defined twice: {}", s.globals[i]->name());
        return false;
      }
    }
    // Small globals go in the image's data; what does not fit goes to the extended area.
    for (GuestGlobalBase* g : s.globals) {
      // With data_end at 0x8221FF00, a global of 0x200 bytes passes kDataLimit and goes to the
      // extended area; data_end stays, so a later one of 0x80 bytes still fits here.
      uint32_t at = AlignUp(s.data_end, g->alignment_);
      if (uint64_t(at) + g->size_ <= kDataLimit) {
        g->address_ = at;
        s.data_end = at + g->size_;
        continue;
      }
      at = AlignUp(s.extended_end, g->alignment_);
      if (uint64_t(at) + g->size_ > kExtendedLimit) {
        logging::Core()->critical("Guest global does not fit in guest memory: {} ({} bytes)", g->name(), g->size_);
        return false;
      }
      g->address_ = at;
      s.extended_end = at + g->size_;
    }
  }
  if (!memory.Commit(kDataBase, kDataLimit - kDataBase)) return false;
  if (s.extended_end > kExtendedBase && !memory.Commit(kExtendedBase, s.extended_end - kExtendedBase)) return false;
  // Write takes no memory argument, so `memory` is made the active one while the contents are
  // written. An earlier active memory comes back afterwards; without one, `memory` stays active.
  GuestMemory* previous = ActiveGuestMemory();
  SetActiveGuestMemory(&memory);
  for (GuestGlobalBase* g : s.globals)
    if (auto* table = dynamic_cast<GuestVTable*>(g))
      table->Write();
    else if (auto* text = dynamic_cast<GuestText*>(g))
      text->Write();
  SetActiveGuestMemory(previous ? previous : &memory);
  return true;
}

GuestVTable::GuestVTable(const char* name, std::initializer_list<PPCFunc*> slots)
    : GuestGlobalBase(name, uint32_t(slots.size() * 4), 16), slots_(slots) {}
GuestVTable::GuestVTable(const char* name, std::vector<PPCFunc*> slots)
    : GuestGlobalBase(name, uint32_t(slots.size() * 4), 16), slots_(std::move(slots)) {}

void GuestVTable::Write() const {
  uint8_t* p = GuestToHost(address_);
  for (size_t i = 0; i < slots_.size(); ++i) {
    std::string what = std::string(name_) + " slot " + std::to_string(i);
    StoreBE<uint32_t>(p + 4 * i, RequireGuestAddress(slots_[i], what.c_str()));
  }
}

GuestText::GuestText(const char* name, std::string_view text)
    : GuestGlobalBase(name, uint32_t(text.size() + 1), 4), text_(text) {}

void GuestText::Write() const {
  uint8_t* p = GuestToHost(address_);
  std::memcpy(p, text_.data(), text_.size());
  p[text_.size()] = 0;
}

GuestGlobalBase* GuestGlobalRegistry::Find(std::string_view name) {
  for (GuestGlobalBase* g : S().globals)
    if (name == g->name()) return g;
  return nullptr;
}

}  // namespace vos
