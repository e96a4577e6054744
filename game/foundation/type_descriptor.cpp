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

CompiledTypeBlock* CompileDescriptors(vos::PPCContext& ctx) {
  RegisterTableDescriptors(ctx);
  DescriptorTable* table = g_descriptor_table.get();
  uint32_t count = table->count;
  bool error = false;
  auto descriptor_at = [&](uint32_t i) { return table->descriptors[i].get(); };

  // Class of every descriptor from its member codes.
  for (uint32_t i = 0; i < count; ++i) {
    TypeDescriptor* d = descriptor_at(i);
    bool basic = false, enumeration = false, flags = false, content = false;
    uint32_t n = 0;
    DescriptorMember* m = d->members.get();
    for (; m && MemberCodeOf(m->packed) != kMemberEnd; ++m, ++n) {
      if (n >= kMaxMemberList) break;
      uint32_t code = MemberCodeOf(m->packed);
      switch (code) {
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
    if (n >= kMaxMemberList) {
      Message(ctx, "%s(%u): type '%s' has no end to its member list", Text(d->origin_text),
              uint32_t(d->origin_number), Text(d->name));
      error = true;
      d->type_class = kClassStruct;
      continue;
    }
    uint32_t type_class = kClassStruct;
    if (basic && !enumeration && !flags && !content) {
      type_class = kClassBasic;
    } else if (enumeration && !basic && !flags && !content) {
      type_class = kClassEnum;
    } else if (flags && !basic && !enumeration && !content) {
      type_class = kClassFlags;
    } else if (basic || enumeration || flags) {
      Message(ctx, "%s(%u): type '%s' mixes basic, enumeration, flag-set and structure members",
              Text(d->origin_text), uint32_t(d->origin_number), Text(d->name));
      error = true;
    }
    d->type_class = type_class;
  }

  // Counting pass; typed members take their form from the referenced descriptor's class.
  uint32_t member_total = 0, base_total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    TypeDescriptor* d = descriptor_at(i);
    uint32_t n = 0;
    for (DescriptorMember* m = d->members.get(); m && MemberCodeOf(m->packed) != kMemberEnd && n < kMaxMemberList;
         ++m, ++n) {
      uint32_t code = MemberCodeOf(m->packed);
      if (code == kMemberTyped) {
        auto* ref = vos::GuestToHost<TypeDescriptor>(m->ref);
        code = ref ? uint32_t(ref->type_class) : kClassStruct;
        m->packed = (m->packed & ~0x7Fu) | code;
      }
      if (code < 7) ++member_total;
      if (code == kMemberBase) ++base_total;
    }
  }

  CompiledTypeBlock* block = AllocCompiledTypeBlock(count, base_total, member_total, 0);
  if (!block) {
    Message(ctx, "type descriptors: cannot allocate the compiled types (%u types)", count);
    return nullptr;
  }

  CompiledType* types = block->types.get();
  for (uint32_t i = 0; i < count; ++i) {
    TypeDescriptor* d = descriptor_at(i);
    if (d->compiled) {
      Message(ctx, "%s(%u): type '%s' is registered twice", Text(d->origin_text), uint32_t(d->origin_number),
              Text(d->name));
      error = true;
      continue;
    }
    d->compiled = &types[i];
  }

  // Names, sizes, routines and the basic code of basic types.
  for (uint32_t i = 0; i < count; ++i) {
    TypeDescriptor* d = descriptor_at(i);
    CompiledType* t = &types[i];
    t->name = d->name;
    t->size = d->size;
    t->construct = d->construct;
    t->destroy = d->destroy;
    t->on_load = 0;
    uint32_t code = 0;
    if (d->type_class == kClassBasic) {
      for (DescriptorMember* m = d->members.get(); m && MemberCodeOf(m->packed) != kMemberEnd; ++m)
        if (MemberCodeOf(m->packed) == kMemberBasicCarrier) {
          code = m->value & 0x1F;
          break;
        }
      if (code == 0) {
        Message(ctx, "%s(%u): basic type '%s' has no basic type code", Text(d->origin_text),
                uint32_t(d->origin_number), Text(d->name));
        error = true;
      }
    }
    // Every type a value run can hold has both routines; a missing one would be a call to address 0.
    if (d->construct == 0 || d->destroy == 0) {
      Message(ctx, "%s(%u): type '%s' has no %s routine", Text(d->origin_text), uint32_t(d->origin_number),
              Text(d->name), d->construct == 0 ? "construct" : "destroy");
      error = true;
    }
    t->packed = PackType(0, 0, d->type_class, code, d->alignment);
  }

  // Flag sets take the basic code of the type they are stored in.
  for (uint32_t i = 0; i < count; ++i) {
    TypeDescriptor* d = descriptor_at(i);
    if (d->type_class != kClassFlags) continue;
    CompiledType* storage = nullptr;
    for (DescriptorMember* m = d->members.get(); m && MemberCodeOf(m->packed) != kMemberEnd; ++m)
      if (MemberCodeOf(m->packed) == kMemberFlagStorage) {
        storage = CompiledOf(m->ref);
        break;
      }
    uint32_t code = storage ? storage->basic_code() : 0;
    if (!storage || storage->kind() != kClassBasic || code < 2 || code > 9) {
      Message(ctx, "%s(%u): flag set '%s' is not stored in an integer type", Text(d->origin_text),
              uint32_t(d->origin_number), Text(d->name));
      error = true;
      continue;
    }
    CompiledType* t = &types[i];
    t->packed = PackType(0, 0, kClassFlags, code, d->alignment);
  }

  // Members and bases.
  CompiledMember* next_member = block->members.get();
  CompiledBase* next_base = block->bases.get();
  for (uint32_t i = 0; i < count; ++i) {
    TypeDescriptor* d = descriptor_at(i);
    CompiledType* t = &types[i];
    const char* origin = Text(d->origin_text);
    uint32_t origin_number = d->origin_number;
    if (!IsValidIdentifier(vos::GuestToHost<const char>(d->name), false)) {
      Message(ctx, "%s(%u): type name '%s' is not a valid identifier", origin, origin_number, Text(d->name));
      error = true;
    }
    CompiledMember* first_member = next_member;
    CompiledBase* first_base = next_base;
    DescriptorMember* first = d->members.get();
    uint32_t n = 0;
    for (DescriptorMember* m = first; m && MemberCodeOf(m->packed) != kMemberEnd && n < kMaxMemberList; ++m, ++n) {
      uint32_t packed = m->packed;
      uint32_t code = MemberCodeOf(packed);
      const char* name = Text(m->name);
      uint32_t member_origin = m->origin_number;
      auto member_error = [&](const char* what) {
        Message(ctx, "%s(%u): member %u '%s' of type '%s': %s", origin, origin_number, member_origin, name,
                Text(d->name), what);
        error = true;
      };
      if (code < 7) {
        CompiledMember* cm = next_member++;
        CompiledType* ref = CompiledOf(m->ref);
        cm->name = m->name;
        cm->type = ref;
        cm->packed = packed;
        cm->value = m->value;
        if (code == kMemberFlags) cm->value = vos::HostToGuest(CompiledOf(m->value));
        if (!IsValidIdentifier(vos::GuestToHost<const char>(m->name), false))
          member_error("the name is not a valid identifier");
        if (code == kMemberEnumerator) {
          if (m->ref != 0) member_error("an enumerator has a type");
        } else if (!ref) {
          member_error("the member has no compiled type");
        } else {
          uint32_t kind = ref->kind();
          bool suits = code == kMemberBasic || code == kMemberFlags ? kind == kClassBasic
                       : code == kMemberEnum                        ? kind == kClassEnum
                                                                    : kind == kClassStruct;
          if (!suits) member_error("the member's type does not suit its code");
          if (code == kMemberFlags) {
            CompiledType* flag_set = CompiledOf(m->value);
            if (!flag_set || flag_set->kind() != kClassFlags || flag_set->basic_code() != ref->basic_code())
              member_error("the flag-set value has no matching flag set");
          }
          uint32_t width = MemberWidth(code, MemberIsArray(packed), ref);
          if (uint64_t(MemberOffset(packed)) + width > d->size) member_error("the member lies outside its type");
        }
        for (CompiledMember* earlier = first_member; earlier != cm; ++earlier) {
          if (std::strcmp(Text(earlier->name), name) == 0) {
            member_error("the name is used twice");
            Message(ctx, "%s(%u): ... first used here by a member named '%s'", origin, origin_number,
                    Text(earlier->name));
          }
          uint32_t earlier_code = MemberCodeOf(earlier->packed);
          if (code < 6 && earlier_code < 6 && MemberOffset(earlier->packed) == MemberOffset(packed)) {
            member_error("the offset is used twice");
            Message(ctx, "%s(%u): ... first used here by member '%s'", origin, origin_number, Text(earlier->name));
          }
        }
      } else if (code == kMemberBase) {
        CompiledBase* cb = next_base++;
        CompiledType* ref = CompiledOf(m->ref);
        cb->type = ref;
        cb->offset = MemberOffset(packed);
        if (!ref || ref->kind() != kClassStruct) {
          member_error("the base is not a compiled structure");
        } else if (uint64_t(MemberOffset(packed)) + ref->size > d->size) {
          member_error("the base lies outside its type");
        }
      } else if (code == kMemberOnLoad) {
        t->on_load = m->value;
      }
    }
    uint32_t members = uint32_t(next_member - first_member);
    uint32_t bases = uint32_t(next_base - first_base);
    if (members > kMaxCompiledMembers || bases > kMaxCompiledBases) {
      Message(ctx, "%s(%u): type '%s' has too many members or bases", origin, origin_number, Text(d->name));
      error = true;
    }
    t->members = members ? first_member : nullptr;
    t->bases = bases ? first_base : nullptr;
    t->packed = (t->packed & 0xFFFFu) | ((members & 0xFFF) << 20) | ((bases & 0xF) << 16);
  }

  if (error) {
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
