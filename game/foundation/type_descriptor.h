// Type descriptors: the game's static description of every type its named record data file may hold, registered
// in one table and compiled once into a compact block of compiled types that the schema binding matches the
// file's own types against by name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;
using vos::gaddr;
using vos::gptr;

struct CompiledType;

// Member codes of a descriptor's member list.
enum MemberCode : uint32_t {
  kMemberBasic = 0,      // basic value
  kMemberEnum = 1,       // enumeration value
  kMemberFlags = 2,      // flag-set value: ref is the storage type, value the flag-set descriptor
  kMemberStruct = 3,     // embedded structure
  kMemberLocalRef = 4,   // reference to a value inside the same object
  kMemberHandle = 5,     // handle of another object
  kMemberEnumerator = 6,
  kMemberTyped = 8,          // value of the referenced descriptor's type; compilation picks the form
  kMemberEnumValue = 9,      // enumerator of an enumeration (value: its value)
  kMemberFlagValue = 10,     // enumerator of a flag set (value: its bit)
  kMemberBasicCarrier = 11,  // value: the basic type code
  kMemberBase = 12,          // base structure at the member's offset
  kMemberOnLoad = 13,        // value: the on-load routine
  kMemberFlagStorage = 16,   // ref: the basic type a flag set is stored in
  kMemberEnd = 17,
};

enum TypeClass : uint32_t {
  kClassBasic = 0,
  kClassEnum = 1,
  kClassFlags = 2,
  kClassStruct = 3,
};

// The packed word of a member: offset in bits 8..31, array flag in bit 7, code in bits 0..6.
constexpr uint32_t PackMember(uint32_t offset, bool array, uint32_t code) {
  return (offset << 8) | (array ? 0x80u : 0u) | (code & 0x7Fu);
}
constexpr uint32_t MemberOffset(uint32_t packed) { return packed >> 8; }
constexpr bool MemberIsArray(uint32_t packed) { return (packed & 0x80u) != 0; }
constexpr uint32_t MemberCodeOf(uint32_t packed) { return packed & 0x7Fu; }

struct DescriptorMember {
  /* 0x00 */ gaddr name;
  /* 0x04 */ gaddr ref;     // TypeDescriptor: the member's type, base or underlying type
  /* 0x08 */ be<uint32_t> value;
  /* 0x0C */ be<uint32_t> packed;
  /* 0x10 */ be<uint32_t> origin_number;
};
static_assert(offsetof(DescriptorMember, ref) == 4);
static_assert(offsetof(DescriptorMember, value) == 8);
static_assert(offsetof(DescriptorMember, packed) == 12);
static_assert(offsetof(DescriptorMember, origin_number) == 16);
static_assert(sizeof(DescriptorMember) == 20);

struct TypeDescriptor {
  /* 0x00 */ gptr<CompiledType> compiled;
  /* 0x04 */ gaddr name;
  /* 0x08 */ be<uint32_t> size;
  /* 0x0C */ gptr<DescriptorMember> members;  // ended by a member of code 17
  /* 0x10 */ be<uint32_t> alignment;          // low 8 bits
  /* 0x14 */ gaddr construct;                 // (values, count)
  /* 0x18 */ gaddr destroy;                   // (values, count)
  /* 0x1C */ gaddr origin_text;
  /* 0x20 */ be<uint32_t> origin_number;
  /* 0x24 */ be<uint32_t> type_class;  // written by compilation
  /* 0x28 */ uint8_t unused[40];
};
static_assert(offsetof(TypeDescriptor, name) == 4);
static_assert(offsetof(TypeDescriptor, size) == 8);
static_assert(offsetof(TypeDescriptor, members) == 12);
static_assert(offsetof(TypeDescriptor, alignment) == 16);
static_assert(offsetof(TypeDescriptor, construct) == 20);
static_assert(offsetof(TypeDescriptor, destroy) == 24);
static_assert(offsetof(TypeDescriptor, origin_text) == 28);
static_assert(offsetof(TypeDescriptor, origin_number) == 32);
static_assert(offsetof(TypeDescriptor, type_class) == 36);
static_assert(sizeof(TypeDescriptor) == 80);

struct CompiledBase {
  /* 0x0 */ gptr<CompiledType> type;
  /* 0x4 */ be<uint32_t> offset;
};
static_assert(offsetof(CompiledBase, offset) == 4);
static_assert(sizeof(CompiledBase) == 8);

struct CompiledMember {
  /* 0x0 */ gaddr name;
  /* 0x4 */ gptr<CompiledType> type;  // 0 for an enumerator; the storage type of a flag-set value
  /* 0x8 */ be<uint32_t> value;       // enumerator value; the compiled flag set of a flag-set value
  /* 0xC */ be<uint32_t> packed;      // offset, array flag, form
};
static_assert(offsetof(CompiledMember, type) == 4);
static_assert(offsetof(CompiledMember, value) == 8);
static_assert(offsetof(CompiledMember, packed) == 12);
static_assert(sizeof(CompiledMember) == 16);

struct CompiledType {
  /* 0x00 */ gaddr name;
  /* 0x04 */ be<uint32_t> size;
  /* 0x08 */ gptr<CompiledBase> bases;      // 0 when none
  /* 0x0C */ gptr<CompiledMember> members;  // 0 when none
  /* 0x10 */ be<uint32_t> packed;  // member count 20..31, base count 16..19, kind 13..15, code 8..12, align 0..7
  /* 0x14 */ gaddr construct;
  /* 0x18 */ gaddr on_load;
  /* 0x1C */ gaddr destroy;

  uint32_t member_count() const { return packed >> 20; }
  uint32_t base_count() const { return (packed >> 16) & 0xF; }
  uint32_t kind() const { return (packed >> 13) & 0x7; }
  uint32_t basic_code() const { return (packed >> 8) & 0x1F; }
  // Never 0, so that aligning up is always defined.
  uint32_t alignment() const { return (packed & 0xFF) ? (packed & 0xFF) : 1; }

  static CompiledMember* FindMember(CompiledType* self, const char* name);
  static bool IsSameOrDerived(CompiledType* expected, CompiledType* actual);
};
static_assert(offsetof(CompiledType, size) == 4);
static_assert(offsetof(CompiledType, bases) == 8);
static_assert(offsetof(CompiledType, members) == 12);
static_assert(offsetof(CompiledType, packed) == 16);
static_assert(offsetof(CompiledType, construct) == 20);
static_assert(offsetof(CompiledType, on_load) == 24);
static_assert(offsetof(CompiledType, destroy) == 28);
static_assert(sizeof(CompiledType) == 32);

constexpr uint32_t kMaxCompiledMembers = 0xFFF;
constexpr uint32_t kMaxCompiledBases = 0xF;
// Deepest chain of bases or embedded structures the recursive routines follow (descriptors are acyclic; this
// only keeps a faulty descriptor from recursing without end).
constexpr uint32_t kMaxTypeDepth = 32;

struct CompiledTypeBlock {
  /* 0x00 */ be<uint32_t> type_count;
  /* 0x04 */ gptr<CompiledType> types;
  /* 0x08 */ be<uint32_t> base_count;
  /* 0x0C */ gptr<CompiledBase> bases;
  /* 0x10 */ be<uint32_t> member_count;
  /* 0x14 */ gptr<CompiledMember> members;
  /* 0x18 */ be<uint32_t> zero;
  /* 0x1C */ gaddr extra;
};
static_assert(offsetof(CompiledTypeBlock, types) == 4);
static_assert(offsetof(CompiledTypeBlock, base_count) == 8);
static_assert(offsetof(CompiledTypeBlock, bases) == 12);
static_assert(offsetof(CompiledTypeBlock, member_count) == 16);
static_assert(offsetof(CompiledTypeBlock, members) == 20);
static_assert(offsetof(CompiledTypeBlock, zero) == 24);
static_assert(offsetof(CompiledTypeBlock, extra) == 28);
static_assert(sizeof(CompiledTypeBlock) == 32);

constexpr uint32_t kMaxDescriptors = 512;

struct DescriptorTable {
  /* 0x000 */ be<uint32_t> init_count;
  /* 0x004 */ be<uint32_t> count;
  /* 0x008 */ gptr<TypeDescriptor> descriptors[kMaxDescriptors];
  /* 0x808 */ gptr<CompiledTypeBlock> compiled;
};
static_assert(offsetof(DescriptorTable, count) == 4);
static_assert(offsetof(DescriptorTable, descriptors) == 8);
static_assert(offsetof(DescriptorTable, compiled) == 0x808);
static_assert(sizeof(DescriptorTable) == 0x80C);

extern vos::GuestGlobal<DescriptorTable> g_descriptor_table;
// Stands where a compiled type is expected for free pool slots and for runs whose type did not bind.
extern vos::GuestGlobal<CompiledType> g_null_type;

void RegisterDescriptor(vos::PPCContext& ctx, TypeDescriptor* descriptor);
// Once per run each: the 13 basic descriptors; then (after them) the game's descriptors of the record tables.
void RegisterBuiltinDescriptors(vos::PPCContext& ctx);
void RegisterTableDescriptors(vos::PPCContext& ctx);
bool DescriptorTableInit(vos::PPCContext& ctx);
CompiledTypeBlock* GetCompiledTypes();
CompiledTypeBlock* CompileDescriptors(vos::PPCContext& ctx);
CompiledTypeBlock* AllocCompiledTypeBlock(uint32_t types, uint32_t bases, uint32_t members, uint32_t extra);
CompiledType* FindCompiledType(CompiledTypeBlock* block, const char* name);
bool IsIdentifierChar(int32_t c);
bool IsValidIdentifier(const char* text, bool allow_double_underscore);

// The descriptor messages' way to the debug output (one finished line).
void PrintDescriptorMessage(vos::PPCContext& ctx, const char* text);

}  // namespace ozu
