// Game globals that live in guest memory at fixed image addresses (the image's data). Each global registers its
// size at static-initialisation time; addresses are assigned once, in name order, when guest memory is set up.
// The memory starts zeroed; the game's static initialisers construct what needs constructing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "vos/memory/guest_memory.h"
#include "vos/ppc/ppc_context.h"

namespace vos {

class GuestMemory;

class GuestGlobalBase {
 public:
  GuestGlobalBase(const char* name, uint32_t size, uint32_t alignment);
  virtual ~GuestGlobalBase() = default;
  uint32_t guest() const noexcept { return address_; }
  const char* name() const noexcept { return name_; }
  uint32_t size() const noexcept { return size_; }

 protected:
  const char* name_;
  uint32_t size_;
  uint32_t alignment_;
  uint32_t address_ = 0;
  friend class GuestGlobalRegistry;
};

template <typename T>
class GuestGlobal : public GuestGlobalBase {
 public:
  explicit GuestGlobal(const char* name) : GuestGlobalBase(name, sizeof(T), alignof(T) < 16 ? 16 : alignof(T)) {}
  T* get() const noexcept { return reinterpret_cast<T*>(g_guest_base + GuestHostOffset(address_)); }
  T* operator->() const noexcept { return get(); }
  T& operator*() const noexcept { return *get(); }
};

// A guest virtual table: one big-endian guest code address per slot, written when the globals are placed.
class GuestVTable : public GuestGlobalBase {
 public:
  GuestVTable(const char* name, std::initializer_list<PPCFunc*> slots);
  // A table assembled by code (a class family's defaults with each class's own slots over them).
  GuestVTable(const char* name, std::vector<PPCFunc*> slots);
  uint32_t slot_count() const noexcept { return uint32_t(slots_.size()); }
  void Write() const;

 private:
  std::vector<PPCFunc*> slots_;
};

// A constant text of the image (a name, a format, a default text): its bytes and a terminating zero, written
// when the globals are placed.
class GuestText : public GuestGlobalBase {
 public:
  GuestText(const char* name, std::string_view text);
  const char* host() const noexcept { return reinterpret_cast<const char*>(g_guest_base + GuestHostOffset(address_)); }
  std::string_view text() const noexcept { return text_; }
  void Write() const;

 private:
  std::string text_;
};

class GuestGlobalRegistry {
 public:
  // First the image's data after the code, then the extended data area after the function table.
  static constexpr uint32_t kDataBase = 0x82180000;
  static constexpr uint32_t kDataLimit = 0x82220000;
  static constexpr uint32_t kExtendedBase = 0x82500000;
  static constexpr uint32_t kExtendedLimit = 0x84000000;

  // Assigns the addresses (first call only), commits the globals' pages in `memory` (fresh pages read as zero,
  // and the image file keeps this range zero) and writes the virtual tables.
  static bool Place(GuestMemory& memory);
  // The global of that name, or null.
  static GuestGlobalBase* Find(std::string_view name);
};

}  // namespace vos

// Defines a guest global at namespace scope: `VOS_GUEST_GLOBAL(RandomGenerator, g_random);`
#define VOS_GUEST_GLOBAL(Type, name) ::vos::GuestGlobal<Type> name(#name)
// Defines a guest virtual table from contract entries: `VOS_GUEST_VTABLE(kFooTable, &GuestEntry<&Foo::Destroy>);`
#define VOS_GUEST_VTABLE(name, ...) ::vos::GuestVTable name(#name, {__VA_ARGS__})
// Defines a constant guest text: `VOS_GUEST_TEXT(kLineEnd, "\n");`
#define VOS_GUEST_TEXT(name, text) ::vos::GuestText name(#name, text)
