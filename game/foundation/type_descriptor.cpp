#include "foundation/type_descriptor.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/debug_print.h"
#include "vos/crt/string.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(DescriptorTable, g_descriptor_table);
VOS_GUEST_GLOBAL(CompiledType, g_null_type);
VOS_GUEST_TEXT(kDescriptorMessageFormat, "%s");

namespace {

const char* Text(uint32_t address) {
  const char* text = vos::GuestToHost<const char>(address);
  return text ? text : "(null)";
}

void Message(vos::PPCContext& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Message(vos::PPCContext& ctx, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  PrintDescriptorMessage(ctx, line);
}

// Longest member list a descriptor may have before its end marker (a list without one is an error).
constexpr uint32_t kMaxMemberList = 0x10000;

CompiledType* CompiledOf(uint32_t descriptor) {
  auto* d = vos::GuestToHost<TypeDescriptor>(descriptor);
  return d ? d->compiled.get() : nullptr;
}

uint32_t PackType(uint32_t members, uint32_t bases, uint32_t kind, uint32_t code, uint32_t alignment) {
  return (members << 20) | ((bases & 0xF) << 16) | ((kind & 7) << 13) | ((code & 0x1F) << 8) | (alignment & 0xFF);
}

// Runtime width a member of this code takes inside its value, 0 when unknown.
uint32_t MemberWidth(uint32_t code, bool array, const CompiledType* type) {
  if (array) return 8;
  switch (code) {
    case kMemberLocalRef: return 4;
    case kMemberHandle: return 8;
    case kMemberBasic:
    case kMemberEnum:
    case kMemberFlags:
    case kMemberStruct: return type ? uint32_t(type->size) : 0;
    default: return 0;
  }
}

}  // namespace

void RegisterDescriptor(vos::PPCContext& ctx, TypeDescriptor* descriptor) {
  DescriptorTable* table = g_descriptor_table.get();
  uint32_t count = table->count;
  if (count >= kMaxDescriptors) {
    Message(ctx, "%s(%u): type descriptor table is full, descriptor not registered", Text(descriptor->origin_text),
            uint32_t(descriptor->origin_number));
    return;
  }
  table->descriptors[count] = descriptor;
  table->count = count + 1;
}

bool DescriptorTableInit(vos::PPCContext& ctx) {
  DescriptorTable* table = g_descriptor_table.get();
  if (int32_t(table->init_count.get()) > 0) {
    table->init_count = table->init_count + 1;
    return true;
  }
  CompiledTypeBlock* block = CompileDescriptors(ctx);
  table->compiled = block;
  if (!block) return false;
  table->init_count = table->init_count + 1;
  return true;
}

CompiledTypeBlock* GetCompiledTypes() { return g_descriptor_table->compiled.get(); }

CompiledTypeBlock* AllocCompiledTypeBlock(uint32_t types, uint32_t bases, uint32_t members, uint32_t extra) {
  uint64_t size = sizeof(CompiledTypeBlock) + uint64_t(types) * sizeof(CompiledType) +
                  uint64_t(bases) * sizeof(CompiledBase) + uint64_t(members) * sizeof(CompiledMember) + extra;
  if (size > 0xFFFFFFFFull) return nullptr;
  auto* block = vos::GuestToHost<CompiledTypeBlock>(vos::GuestNew(uint32_t(size)));
  if (!block) return nullptr;
  std::memset(block, 0, size_t(size));
  uint32_t at = vos::HostToGuest(block) + sizeof(CompiledTypeBlock);
  block->type_count = types;
  block->types = at;
  at += types * sizeof(CompiledType);
  block->base_count = bases;
  block->bases = at;
  at += bases * sizeof(CompiledBase);
  block->member_count = members;
  block->members = at;
  at += members * sizeof(CompiledMember);
  block->zero = 0;
  block->extra = at;
  return block;
}

namespace {

// A descriptor's message names it by its origin (file and line) and its type name.
void TypeMessage(vos::PPCContext& ctx, const TypeDescriptor* d, const char* what) {
  Message(ctx, "%s(%u): type '%s' %s", Text(d->origin_text), uint32_t(d->origin_number), Text(d->name), what);
}

// The class a descriptor's member codes make it; enumeration and flag values become enumerators on the way.
// False when the list has no end or mixes the classes (the type stays a structure).
bool ClassifyDescriptor(vos::PPCContext& ctx, TypeDescriptor* d) {
  bool basic = false, enumeration = false, flags = false, content = false;
  uint32_t n = 0;
  for (DescriptorMember* m = d->members.get(); m && MemberCodeOf(m->packed) != kMemberEnd; ++m, ++n) {
    if (n >= kMaxMemberList) break;
    switch (MemberCodeOf(m->packed)) {
      case kMemberBasicCarrier: basic = true; break;
      case kMemberEnumValue:
        enumeration = true;
        m->packed = (m->packed & ~0x7Fu) | kMemberEnumerator;
        break;
      case kMemberFlagValue:
        flags = true;
        m->packed = (m->packed & ~0x7Fu) | kMemberEnumerator;
        break;
      case kMemberFlagStorage: flags = true; break;
      case 0: case 1: case 2: case 3: case 4: case 5: case kMemberTyped: case kMemberBase: case kMemberOnLoad:
        content = true;
        break;
      default: break;
    }
  }
  d->type_class = kClassStruct;
  if (n >= kMaxMemberList) {
    TypeMessage(ctx, d, "has no end to its member list");
    return false;
  }
  if (basic && !enumeration && !flags && !content) {
    d->type_class = kClassBasic;
  } else if (enumeration && !basic && !flags && !content) {
    d->type_class = kClassEnum;
  } else if (flags && !basic && !enumeration && !content) {
    d->type_class = kClassFlags;
  } else if (basic || enumeration || flags) {
    TypeMessage(ctx, d, "mixes basic, enumeration, flag-set and structure members");
    return false;
  }
  return true;
}

// Typed members take their form from the referenced descriptor's class; then the descriptor's compiled members
// and bases are counted into the totals.
void CountCompiledParts(TypeDescriptor* d, uint32_t* member_total, uint32_t* base_total) {
  uint32_t n = 0;
  for (DescriptorMember* m = d->members.get(); m && MemberCodeOf(m->packed) != kMemberEnd && n < kMaxMemberList;
       ++m, ++n) {
    uint32_t code = MemberCodeOf(m->packed);
    if (code == kMemberTyped) {
      auto* ref = vos::GuestToHost<TypeDescriptor>(m->ref);
      code = ref ? uint32_t(ref->type_class) : kClassStruct;
      m->packed = (m->packed & ~0x7Fu) | code;
    }
    if (code < 7) ++*member_total;
    if (code == kMemberBase) ++*base_total;
  }
}

// The descriptor points at its compiled type; false when it already had one (registered twice).
bool AttachCompiledType(vos::PPCContext& ctx, TypeDescriptor* d, CompiledType* t) {
  if (d->compiled) {
    TypeMessage(ctx, d, "is registered twice");
    return false;
  }
  d->compiled = t;
  return true;
}

// The first member of a code, or null.
DescriptorMember* FirstMemberOf(TypeDescriptor* d, uint32_t code) {
  for (DescriptorMember* m = d->members.get(); m && MemberCodeOf(m->packed) != kMemberEnd; ++m)
    if (MemberCodeOf(m->packed) == code) return m;
  return nullptr;
}

// Name, size, routines and the basic code of a basic type; false when a basic type has no code or a routine is
// missing.
bool CompileTypeHeader(vos::PPCContext& ctx, TypeDescriptor* d, CompiledType* t) {
  bool ok = true;
  t->name = d->name;
  t->size = d->size;
  t->construct = d->construct;
  t->destroy = d->destroy;
  t->on_load = 0;
  uint32_t code = 0;
  if (d->type_class == kClassBasic) {
    if (DescriptorMember* carrier = FirstMemberOf(d, kMemberBasicCarrier)) code = carrier->value & 0x1F;
    if (code == 0) {
      Message(ctx, "%s(%u): basic type '%s' has no basic type code", Text(d->origin_text),
              uint32_t(d->origin_number), Text(d->name));
      ok = false;
    }
  }
  // Every type a value run can hold has both routines; a missing one would be a call to address 0.
  if (d->construct == 0 || d->destroy == 0) {
    Message(ctx, "%s(%u): type '%s' has no %s routine", Text(d->origin_text), uint32_t(d->origin_number),
            Text(d->name), d->construct == 0 ? "construct" : "destroy");
    ok = false;
  }
  t->packed = PackType(0, 0, d->type_class, code, d->alignment);
  return ok;
}

// A flag set takes the basic code of the integer type it is stored in; false when that is not an integer type.
bool CompileFlagStorage(vos::PPCContext& ctx, TypeDescriptor* d, CompiledType* t) {
  if (d->type_class != kClassFlags) return true;
  DescriptorMember* storage_member = FirstMemberOf(d, kMemberFlagStorage);
  CompiledType* storage = storage_member ? CompiledOf(storage_member->ref) : nullptr;
  uint32_t code = storage ? storage->basic_code() : 0;
  if (!storage || storage->kind() != kClassBasic || code < 2 || code > 9) {
    Message(ctx, "%s(%u): flag set '%s' is not stored in an integer type", Text(d->origin_text),
            uint32_t(d->origin_number), Text(d->name));
    return false;
  }
  t->packed = PackType(0, 0, kClassFlags, code, d->alignment);
  return true;
}

void MemberMessage(vos::PPCContext& ctx, const TypeDescriptor* d, const DescriptorMember* m, const char* what) {
  Message(ctx, "%s(%u): member %u '%s' of type '%s': %s", Text(d->origin_text), uint32_t(d->origin_number),
          uint32_t(m->origin_number), Text(m->name), Text(d->name), what);
}

// A member's compiled type suits its code, a flag-set value names its flag set, and the member lies inside its
// type; false at the first fault of each kind.
bool CheckMemberType(vos::PPCContext& ctx, const TypeDescriptor* d, const DescriptorMember* m, uint32_t code,
                     const CompiledType* ref) {
  if (code == kMemberEnumerator) {
    if (m->ref == 0) return true;
    MemberMessage(ctx, d, m, "an enumerator has a type");
    return false;
  }
  if (!ref) {
    MemberMessage(ctx, d, m, "the member has no compiled type");
    return false;
  }
  bool ok = true;
  uint32_t kind = ref->kind();
  bool suits = code == kMemberBasic || code == kMemberFlags ? kind == kClassBasic
               : code == kMemberEnum                        ? kind == kClassEnum
                                                            : kind == kClassStruct;
  if (!suits) {
    MemberMessage(ctx, d, m, "the member's type does not suit its code");
    ok = false;
  }
  if (code == kMemberFlags) {
    CompiledType* flag_set = CompiledOf(m->value);
    if (!flag_set || flag_set->kind() != kClassFlags || flag_set->basic_code() != ref->basic_code()) {
      MemberMessage(ctx, d, m, "the flag-set value has no matching flag set");
      ok = false;
    }
  }
  uint32_t width = MemberWidth(code, MemberIsArray(m->packed), ref);
  if (uint64_t(MemberOffset(m->packed)) + width > d->size) {
    MemberMessage(ctx, d, m, "the member lies outside its type");
    ok = false;
  }
  return ok;
}

// No member compiled before it in its type has its name, nor (for values) its offset.
bool CheckMemberUnique(vos::PPCContext& ctx, const TypeDescriptor* d, const DescriptorMember* m,
                       const CompiledMember* first, const CompiledMember* member) {
  bool ok = true;
  const char* origin = Text(d->origin_text);
  uint32_t code = MemberCodeOf(m->packed);
  for (const CompiledMember* earlier = first; earlier != member; ++earlier) {
    if (std::strcmp(Text(earlier->name), Text(m->name)) == 0) {
      MemberMessage(ctx, d, m, "the name is used twice");
      Message(ctx, "%s(%u): ... first used here by a member named '%s'", origin, uint32_t(d->origin_number),
              Text(earlier->name));
      ok = false;
    }
    uint32_t earlier_code = MemberCodeOf(earlier->packed);
    if (code < 6 && earlier_code < 6 && MemberOffset(earlier->packed) == MemberOffset(m->packed)) {
      MemberMessage(ctx, d, m, "the offset is used twice");
      Message(ctx, "%s(%u): ... first used here by member '%s'", origin, uint32_t(d->origin_number),
              Text(earlier->name));
      ok = false;
    }
  }
  return ok;
}

// A value member (codes below 7) compiled into `member` and checked against the type and the members before it.
bool CompileMember(vos::PPCContext& ctx, const TypeDescriptor* d, const DescriptorMember* m,
                   const CompiledMember* first, CompiledMember* member) {
  uint32_t code = MemberCodeOf(m->packed);
  CompiledType* ref = CompiledOf(m->ref);
  member->name = m->name;
  member->type = ref;
  member->packed = m->packed;
  member->value = m->value;
  if (code == kMemberFlags) member->value = vos::HostToGuest(CompiledOf(m->value));
  bool ok = true;
  if (!IsValidIdentifier(vos::GuestToHost<const char>(m->name), false)) {
    MemberMessage(ctx, d, m, "the name is not a valid identifier");
    ok = false;
  }
  ok &= CheckMemberType(ctx, d, m, code, ref);
  ok &= CheckMemberUnique(ctx, d, m, first, member);
  return ok;
}

// A base member compiled into `base`; false when it is not a compiled structure inside its type.
bool CompileBase(vos::PPCContext& ctx, const TypeDescriptor* d, const DescriptorMember* m, CompiledBase* base) {
  CompiledType* ref = CompiledOf(m->ref);
  base->type = ref;
  base->offset = MemberOffset(m->packed);
  if (!ref || ref->kind() != kClassStruct) {
    MemberMessage(ctx, d, m, "the base is not a compiled structure");
    return false;
  }
  if (uint64_t(MemberOffset(m->packed)) + ref->size > d->size) {
    MemberMessage(ctx, d, m, "the base lies outside its type");
    return false;
  }
  return true;
}

// Where the next type's members and bases go in the block.
struct CompiledParts {
  CompiledMember* next_member;
  CompiledBase* next_base;
};

// A type's members, bases and on-load routine, taken from the block's next places, and their counts packed into
// the type; false at any fault of the type's name, a member or a base, or at too many of them.
bool CompileTypeParts(vos::PPCContext& ctx, TypeDescriptor* d, CompiledType* t, CompiledParts* parts) {
  bool ok = true;
  if (!IsValidIdentifier(vos::GuestToHost<const char>(d->name), false)) {
    Message(ctx, "%s(%u): type name '%s' is not a valid identifier", Text(d->origin_text),
            uint32_t(d->origin_number), Text(d->name));
    ok = false;
  }
  CompiledMember* first_member = parts->next_member;
  CompiledBase* first_base = parts->next_base;
  uint32_t n = 0;
  for (DescriptorMember* m = d->members.get(); m && MemberCodeOf(m->packed) != kMemberEnd && n < kMaxMemberList;
       ++m, ++n) {
    uint32_t code = MemberCodeOf(m->packed);
    if (code < 7)
      ok &= CompileMember(ctx, d, m, first_member, parts->next_member++);
    else if (code == kMemberBase)
      ok &= CompileBase(ctx, d, m, parts->next_base++);
    else if (code == kMemberOnLoad)
      t->on_load = m->value;
  }
  uint32_t members = uint32_t(parts->next_member - first_member);
  uint32_t bases = uint32_t(parts->next_base - first_base);
  if (members > kMaxCompiledMembers || bases > kMaxCompiledBases) {
    TypeMessage(ctx, d, "has too many members or bases");
    ok = false;
  }
  t->members = members ? first_member : nullptr;
  t->bases = bases ? first_base : nullptr;
  t->packed = (t->packed & 0xFFFFu) | ((members & 0xFFF) << 20) | ((bases & 0xF) << 16);
  return ok;
}

}  // namespace

CompiledTypeBlock* CompileDescriptors(vos::PPCContext& ctx) {
  RegisterTableDescriptors(ctx);
  DescriptorTable* table = g_descriptor_table.get();
  const uint32_t count = table->count;
  auto descriptor_at = [&](uint32_t i) { return table->descriptors[i].get(); };
  // Every pass runs to its end whatever an earlier one found, so that a faulty table is told whole.
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) ok &= ClassifyDescriptor(ctx, descriptor_at(i));
  uint32_t member_total = 0, base_total = 0;
  for (uint32_t i = 0; i < count; ++i) CountCompiledParts(descriptor_at(i), &member_total, &base_total);

  CompiledTypeBlock* block = AllocCompiledTypeBlock(count, base_total, member_total, 0);
  if (!block) {
    Message(ctx, "type descriptors: cannot allocate the compiled types (%u types)", count);
    return nullptr;
  }
  CompiledType* types = block->types.get();
  for (uint32_t i = 0; i < count; ++i) ok &= AttachCompiledType(ctx, descriptor_at(i), &types[i]);
  for (uint32_t i = 0; i < count; ++i) ok &= CompileTypeHeader(ctx, descriptor_at(i), &types[i]);
  for (uint32_t i = 0; i < count; ++i) ok &= CompileFlagStorage(ctx, descriptor_at(i), &types[i]);
  CompiledParts parts{block->members.get(), block->bases.get()};
  for (uint32_t i = 0; i < count; ++i) ok &= CompileTypeParts(ctx, descriptor_at(i), &types[i], &parts);

  if (!ok) {
    for (uint32_t i = 0; i < count; ++i) descriptor_at(i)->compiled = nullptr;
    vos::GuestDelete(vos::HostToGuest(block));
    return nullptr;
  }
  return block;
}

CompiledType* FindCompiledType(CompiledTypeBlock* block, const char* name) {
  if (!block || !name) return nullptr;
  CompiledType* types = block->types.get();
  for (uint32_t i = 0; i < block->type_count; ++i) {
    const char* type_name = vos::GuestToHost<const char>(types[i].name);
    if (type_name && vos::crt::Stricmp(type_name, name) == 0) return &types[i];
  }
  return nullptr;
}

CompiledMember* CompiledType::FindMember(CompiledType* self, const char* name) {
  if (!self || !name) return nullptr;
  CompiledMember* members = self->members.get();
  for (uint32_t i = 0; i < self->member_count(); ++i) {
    const char* member_name = vos::GuestToHost<const char>(members[i].name);
    if (member_name && vos::crt::Stricmp(member_name, name) == 0) return &members[i];
  }
  return nullptr;
}

namespace {
bool SameOrDerived(CompiledType* expected, CompiledType* actual, uint32_t depth) {
  if (!actual || depth > kMaxTypeDepth) return false;
  if (actual == expected) return true;
  CompiledBase* bases = actual->bases.get();
  for (uint32_t i = 0; i < actual->base_count(); ++i)
    if (SameOrDerived(expected, bases[i].type.get(), depth + 1)) return true;
  return false;
}
}  // namespace

bool CompiledType::IsSameOrDerived(CompiledType* expected, CompiledType* actual) {
  return SameOrDerived(expected, actual, 0);
}

bool IsIdentifierChar(int32_t c) {
  int8_t s = int8_t(c);  // bytes of 0x80 and above are negative: never identifier characters
  return (s >= 'a' && s <= 'z') || (s >= 'A' && s <= 'Z') || (s >= '0' && s <= '9') || s == '_';
}

bool IsValidIdentifier(const char* text, bool allow_double_underscore) {
  if (!text || !text[0]) return false;
  int8_t first = int8_t(text[0]);
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_')) return false;
  for (size_t i = 1; text[i]; ++i) {
    if (!IsIdentifierChar(text[i])) return false;
    if (!allow_double_underscore && text[i] == '_' && text[i - 1] == '_') return false;
  }
  return true;
}

void PrintDescriptorMessage(vos::PPCContext& ctx, const char* text) {
  // The finished line goes through the game's debug print as its only argument.
  vos::GuestStackFrame frame(ctx, 512);
  char* copy = frame.host<char>();
  std::strncpy(copy, text, 511);
  copy[511] = 0;
  vos::CallGuest(ctx, vos::GuestAddressOf<&DebugPrintf>(), kDescriptorMessageFormat.guest(), frame.guest());
}

VOS_GUEST_FUNCTION(RegisterDescriptor);
VOS_GUEST_FUNCTION(DescriptorTableInit);
VOS_GUEST_FUNCTION(GetCompiledTypes);
VOS_GUEST_FUNCTION(AllocCompiledTypeBlock);
VOS_GUEST_FUNCTION(CompileDescriptors);
VOS_GUEST_FUNCTION(FindCompiledType);
VOS_GUEST_FUNCTION(CompiledType::FindMember);
VOS_GUEST_FUNCTION(CompiledType::IsSameOrDerived);
VOS_GUEST_FUNCTION(IsIdentifierChar);
VOS_GUEST_FUNCTION(IsValidIdentifier);

}  // namespace ozu
