#include "foundation/schema_binding.h"

#include <cstring>
#include <utility>

#include "vos/crt/string.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace rf = record_format;
using vos::GuestToHost;
using vos::HostToGuest;
using vos::LoadBE;
using vos::StoreBE;

namespace {

uint8_t* Host(uint32_t address) { return GuestToHost<uint8_t>(address); }

bool Reserve(BindingArena* arena, uint32_t count, uint32_t record_size) {
  uint64_t bytes = uint64_t(count) * record_size;
  arena->records = 0;
  arena->used = 0;
  arena->capacity = 0;
  if (bytes == 0) return true;
  if (bytes > 0xFFFFFFFFull) return false;
  uint32_t records = vos::GuestNew(uint32_t(bytes));
  if (!records) return false;
  std::memset(Host(records), 0, size_t(bytes));
  arena->records = records;
  arena->capacity = count;
  return true;
}

template <typename T>
T* Take(BindingArena* arena) {
  if (arena->used >= arena->capacity) return nullptr;
  T* record = GuestToHost<T>(arena->records) + uint32_t(arena->used);
  arena->used = arena->used + 1;
  return record;
}

// The file's stored value must hold what the conversion reads from it.
bool StoredSizeHolds(uint32_t kind, uint32_t code, uint32_t stored_size) {
  if (kind == rf::kKindBasic) return stored_size >= StoredReadWidth(code);
  if (kind == rf::kKindEnum || kind == rf::kKindFlags) return stored_size >= 4;
  return true;
}

uint64_t AlignUp(uint64_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

RunEntry* Runs(ObjectBuilder* builder) { return builder->header->runs.get(); }
uint32_t RunCount(ObjectBuilder* builder) { return builder->header->run_count; }

// Element size of a run at runtime.
uint32_t RuntimeElementSize(const RunEntry& run) {
  switch (run.form) {
    case rf::kRunValues: return run.type->size;
    case rf::kRunLocalRefs: return 4;
    default: return 8;
  }
}

void WriteObjectHandle(ObjectBuilder* builder, CompiledType* expected, uint32_t src, uint32_t dest) {
  uint32_t index = LoadBE<uint32_t>(Host(src));
  ObjectMap* map = builder->map.get();
  if (!map || index >= map->count) return;
  RecordSlot* slot = map->entries.get()[index].get();
  if (!slot) return;
  MakeHandle(GuestToHost<RecordHandle>(dest), slot, expected);
}

// Counted for the object being converted; its loader reports them.
thread_local uint32_t t_enumerators_outside = 0;

void ConvertEnum(BoundType* type, uint32_t src, uint32_t dest) {
  uint32_t index = LoadBE<uint32_t>(Host(src));
  if (index >= type->field_count) {
    ++t_enumerators_outside;
    return;
  }
  CompiledMember* member = type->fields.get()[index].member.get();
  if (!member) return;
  StoreBE<uint32_t>(Host(dest), member->value);
}

void ConvertStructAt(ObjectBuilder* builder, BoundType* type, uint32_t src, uint32_t dest, uint32_t depth);

void ConvertFieldAt(ObjectBuilder* builder, BoundField* field, uint32_t src, uint32_t dest, uint32_t depth) {
  CompiledMember* member = field->member.get();
  BoundType* type = field->type.get();
  switch (MemberCodeOf(member->packed)) {
    case rf::kFormBasic: ConvertBasic(builder, member->type->basic_code(), src, dest); break;
    case rf::kFormEnum: ConvertEnum(type, src, dest); break;
    case rf::kFormFlags: ConvertFlags(builder, type, member->type->basic_code(), src, dest); break;
    case rf::kFormStruct: ConvertStructAt(builder, type, src, dest, depth + 1); break;
    case rf::kFormLocalRef: ResolveLocalRef(builder, member->type.get(), src, dest); break;
    case rf::kFormObjectRef: WriteObjectHandle(builder, member->type.get(), src, dest); break;
    default: break;
  }
}

void ConvertStructAt(ObjectBuilder* builder, BoundType* type, uint32_t src, uint32_t dest, uint32_t depth) {
  if (!type || depth > kMaxTypeDepth) return;
  BoundBase* bases = type->bases.get();
  for (uint32_t i = 0; i < type->base_count; ++i) {
    CompiledBase* base = bases[i].compiled.get();
    if (!base) continue;
    ConvertStructAt(builder, bases[i].type.get(), src + bases[i].offset, dest + base->offset, depth + 1);
  }
  BoundField* fields = type->fields.get();
  for (uint32_t i = 0; i < type->field_count; ++i) {
    CompiledMember* member = fields[i].member.get();
    if (!member) continue;
    uint32_t field_src = src + fields[i].offset;
    uint32_t field_dest = dest + MemberOffset(member->packed);
    if (MemberIsArray(member->packed))
      ResolveArrayRef(builder, &fields[i], field_src, field_dest);
    else
      ConvertFieldAt(builder, &fields[i], field_src, field_dest, depth);
  }
}

}  // namespace

uint32_t TakeEnumeratorsOutside() { return std::exchange(t_enumerators_outside, 0u); }

void SchemaBinding::Free(SchemaBinding* self) {
  if (!self) return;
  vos::GuestDelete(self->types.records);
  vos::GuestDelete(self->bases.records);
  vos::GuestDelete(self->fields.records);
  self->types = BindingArena{};
  self->bases = BindingArena{};
  self->fields = BindingArena{};
}

namespace {

// What the steps of one file's binding share: the file's schema sections, a working copy of its names, and where
// the bound records and the messages go.
struct SchemaBinder {
  vos::PPCContext& ctx;
  SchemaBinding* binding;
  const LoadErrorReporter* reporter;
  const FileTypeRecord* types;
  const FileBaseRecord* bases;
  const FileFieldRecord* fields;
  uint32_t names;

  const char* Name(uint32_t offset) const { return reinterpret_cast<const char*>(Host(names) + offset); }
};

// A working copy of the names, always ended by a zero byte even where the file's pool is not; 0 when out of
// memory.
uint32_t CopyNames(const RecordReader* reader, const FileHeader* header) {
  uint32_t pool_size = header->string_size;
  uint32_t names = vos::GuestNew(pool_size + 1);
  if (!names) return 0;
  const uint8_t* pool = Host(reader->start + header->string_offset);
  if (header->version == rf::kScrambledVersion)
    UnscrambleBytes(Host(names), pool, int32_t(pool_size));
  else
    std::memcpy(Host(names), pool, pool_size);
  Host(names)[pool_size] = 0;
  return names;
}

// A file type binds to the program's type of its name when that is of its kind (and basic code) and its stored
// value holds what the conversion reads; one that does not is said and stays unbound.
void BindType(const SchemaBinder& binder, uint32_t t, CompiledTypeBlock* types) {
  const FileTypeRecord& file = binder.types[t];
  BoundType* bound = Take<BoundType>(&binder.binding->types);
  const char* name = binder.Name(file.name);
  CompiledType* compiled = FindCompiledType(types, name);
  bool accepted = compiled && compiled->kind() == file.kind &&
                  (file.kind == rf::kKindFlags || compiled->basic_code() == file.basic_code) &&
                  StoredSizeHolds(file.kind, compiled->basic_code(), file.size);
  if (accepted) {
    bound->compiled = compiled;
  } else {
    bound->compiled = nullptr;
    ReportLoadError(binder.ctx, binder.reporter, "record type '%s' does not match a type of the program", name);
  }
  bound->base_count = file.base_count;
  bound->field_count = file.field_count;
  bound->stored_size = file.size;
}

// A file base finds the program's base of its type in the bound type (`compiled`); one it lacks is said.
void BindBase(const SchemaBinder& binder, const FileTypeRecord& file, CompiledType* compiled,
              const FileBaseRecord& file_base, BoundBase* bb) {
  BoundType* base_type = binder.binding->type(file_base.type);
  bb->type = base_type;
  bb->offset = file_base.offset;
  CompiledType* base_compiled = base_type->compiled.get();
  if (!compiled || !base_compiled) return;
  CompiledBase* bases = compiled->bases.get();
  for (uint32_t i = 0; i < compiled->base_count(); ++i)
    if (bases[i].type.get() == base_compiled) {
      bb->compiled = &bases[i];
      break;
    }
  if (!bb->compiled)
    ReportLoadError(binder.ctx, binder.reporter, "record type '%s' has no base '%s' in the program",
                    binder.Name(file.name), GuestToHost<const char>(base_compiled->name));
}

// The program's member a file field names matches it in form and array-ness, and holds the field's bound type
// (a flag-set value: names its flag set); an enumerator needs no type.
bool MemberMatches(const CompiledMember* member, const FileFieldRecord& file_field, const BoundType* field_type) {
  if (!member || MemberCodeOf(member->packed) != file_field.form ||
      MemberIsArray(member->packed) != (file_field.is_array != 0))
    return false;
  if (file_field.form == rf::kFormEnumerator) return true;
  if (!field_type) return false;
  CompiledType* field_compiled = field_type->compiled.get();
  return field_compiled && (member->type.get() == field_compiled ||
                            (file_field.form == rf::kFormFlags && member->value == HostToGuest(field_compiled)));
}

// A file field finds the member of its name in the bound type (`compiled`); one it lacks, or holds otherwise, is
// said.
void BindField(const SchemaBinder& binder, CompiledType* compiled, const FileFieldRecord& file_field,
               BoundField* bf) {
  BoundType* field_type = file_field.type == rf::kNoIndex ? nullptr : binder.binding->type(file_field.type);
  bf->type = field_type;
  bf->offset = file_field.offset;
  if (!compiled) return;
  CompiledMember* member = CompiledType::FindMember(compiled, binder.Name(file_field.name));
  if (MemberMatches(member, file_field, field_type)) {
    bf->member = member;
  } else {
    ReportLoadError(binder.ctx, binder.reporter, "record type '%s' has no member '%s' in the program",
                    GuestToHost<const char>(compiled->name), binder.Name(file_field.name));
  }
}

// A bound type's bases and fields, from the file's base and field records from `first_base` and `first_field`.
void BindParts(const SchemaBinder& binder, uint32_t t, uint32_t first_base, uint32_t first_field) {
  const FileTypeRecord& file = binder.types[t];
  BoundType* bound = binder.binding->type(t);
  CompiledType* compiled = bound->compiled.get();
  bound->bases = nullptr;
  bound->fields = nullptr;
  for (uint32_t b = 0; b < file.base_count; ++b) {
    BoundBase* bb = Take<BoundBase>(&binder.binding->bases);
    if (b == 0) bound->bases = bb;
    BindBase(binder, file, compiled, binder.bases[first_base + b], bb);
  }
  for (uint32_t f = 0; f < file.field_count; ++f) {
    BoundField* bf = Take<BoundField>(&binder.binding->fields);
    if (f == 0) bound->fields = bf;
    BindField(binder, compiled, binder.fields[first_field + f], bf);
  }
}

}  // namespace

bool BindSchema(vos::PPCContext& ctx, const RecordReader* reader, CompiledTypeBlock* types, SchemaBinding* binding,
                const LoadErrorReporter* reporter) {
  const auto* header = GuestToHost<const FileHeader>(reader->start);
  uint32_t type_count = header->type_count;
  if (!Reserve(&binding->types, type_count, sizeof(BoundType)) ||
      !Reserve(&binding->bases, header->base_count, sizeof(BoundBase)) ||
      !Reserve(&binding->fields, header->field_count, sizeof(BoundField)))
    return false;
  const SchemaBinder binder{ctx,
                            binding,
                            reporter,
                            GuestToHost<const FileTypeRecord>(reader->start + header->type_offset),
                            GuestToHost<const FileBaseRecord>(reader->start + header->base_offset),
                            GuestToHost<const FileFieldRecord>(reader->start + header->field_offset),
                            CopyNames(reader, header)};
  if (!binder.names) return false;

  // Every type first, so that a base or field can name a type of the file that comes after its own.
  for (uint32_t t = 0; t < type_count; ++t) BindType(binder, t, types);
  uint32_t base_index = 0, field_index = 0;
  for (uint32_t t = 0; t < type_count; ++t) {
    BindParts(binder, t, base_index, field_index);
    base_index += binder.types[t].base_count;
    field_index += binder.types[t].field_count;
  }
  vos::GuestDelete(binder.names);
  return true;
}

namespace {

// The first run holds the object's own value: one value of the type its slot was given.
bool FirstRunSuitsSlot(ObjectBuilder* builder, const FileRun* runs) {
  const FileObjectData* record = builder->data_record.get();
  ObjectMap* map = builder->map.get();
  RecordSlot* slot = map && record->object < map->count ? map->entries.get()[uint32_t(record->object)].get() : nullptr;
  BoundType* first_type = builder->binding->type(runs[0].type);
  return slot && runs[0].form == rf::kRunValues && runs[0].count != 0 && first_type->compiled.get() == slot->type.get();
}

// A run's data is aligned for its type when it holds values, to 4 bytes when it holds references.
uint32_t RunAlignment(uint32_t form, const CompiledType* type) {
  return form == rf::kRunValues ? type->alignment() : 4;
}

// Bytes the object header, the run table and the runs take at runtime, each run aligned; a run whose type did not
// bind takes none.
uint64_t RuntimeSize(const SchemaBinding* binding, const FileRun* runs, uint32_t run_count) {
  uint64_t size = uint64_t(run_count) * sizeof(RunEntry) + sizeof(ObjectHeader);
  for (uint32_t r = 0; r < run_count; ++r) {
    CompiledType* type = binding->type(runs[r].type)->compiled.get();
    if (!type) continue;
    uint32_t form = runs[r].form;
    uint32_t element = form == rf::kRunValues ? uint32_t(type->size) : form == rf::kRunLocalRefs ? 4 : 8;
    size = AlignUp(size, RunAlignment(form, type)) + uint64_t(element) * runs[r].count;
  }
  return size;
}

// The object's block: `runtime_size` zeroed bytes, then a copy of the file's extra bytes and one zero byte more, so
// that every text read from them ends inside the block. False when it would be too large or there is no memory.
bool AllocObjectBlock(ObjectBuilder* builder, uint64_t runtime_size) {
  uint32_t extra_size = builder->data_record->extra_size;
  if (runtime_size + extra_size + 1 > 0x7FFFFFFFull) return false;
  uint32_t block = vos::GuestNew(uint32_t(runtime_size) + extra_size + 1);
  if (!block) return false;
  std::memset(Host(block), 0, size_t(runtime_size));
  uint32_t extra_copy = block + uint32_t(runtime_size);
  const uint8_t* extra_src = Host(builder->extra.start);
  if (builder->version == rf::kScrambledVersion)
    UnscrambleBytes(Host(extra_copy), extra_src, int32_t(extra_size));
  else if (extra_size)
    std::memcpy(Host(extra_copy), extra_src, extra_size);
  Host(extra_copy)[extra_size] = 0;
  builder->block = block;
  builder->extra_copy = extra_copy;
  builder->extra_size = extra_size;
  return true;
}

// The run table at the block's start, each run's data placed after it (a run whose type did not bind is an empty
// one of the null type), and the object header before the first run's data naming the table.
void LayRunTable(ObjectBuilder* builder, const FileRun* runs, uint32_t run_count) {
  const SchemaBinding* binding = builder->binding.get();
  uint32_t block = builder->block;
  auto* table = GuestToHost<RunEntry>(block);
  uint64_t position = uint64_t(run_count) * sizeof(RunEntry) + sizeof(ObjectHeader);
  for (uint32_t r = 0; r < run_count; ++r) {
    CompiledType* type = binding->type(runs[r].type)->compiled.get();
    RunEntry& entry = table[r];
    if (!type) {
      entry.data = block + uint32_t(position);
      entry.type = g_null_type.get();
      entry.count = 0;
      entry.form = 0;
      continue;
    }
    uint32_t form = runs[r].form;
    position = AlignUp(position, RunAlignment(form, type));
    entry.data = block + uint32_t(position);
    entry.type = type;
    entry.count = runs[r].count;
    entry.form = form;
    position += uint64_t(RuntimeElementSize(entry)) * entry.count;
  }
  auto* header = GuestToHost<ObjectHeader>(table[0].data - sizeof(ObjectHeader));
  header->runs = table;
  header->run_count = run_count;
  builder->header = header;
}

// Each bound run's elements constructed (values) or made null (handles), then converted from the file's; the
// file's runs follow one another, each padded to 4 bytes.
void ConvertRuns(vos::PPCContext& ctx, ObjectBuilder* builder, const FileRun* runs, uint32_t run_count) {
  SchemaBinding* binding = builder->binding.get();
  RunEntry* table = Runs(builder);
  uint32_t src = builder->data.start;
  for (uint32_t r = 0; r < run_count; ++r) {
    BoundType* bound = binding->type(runs[r].type);
    uint32_t form = runs[r].form;
    uint32_t count = runs[r].count;
    uint32_t file_element = form == rf::kRunValues ? uint32_t(bound->stored_size) : 4u;
    RunEntry& entry = table[r];
    if (bound->compiled) {
      CompiledType* type = entry.type.get();
      if (form == rf::kRunValues) {
        if (type->construct) vos::CallGuest(ctx, type->construct, uint32_t(entry.data), count);
      } else if (form == rf::kRunHandles) {
        for (uint32_t i = 0; i < count; ++i) MakeNullHandle(GuestToHost<RecordHandle>(entry.data + 8 * i));
      }
      uint32_t runtime_element = RuntimeElementSize(entry);
      for (uint32_t i = 0; i < count; ++i)
        ConvertElement(builder, bound, form, entry.data + i * runtime_element, src + i * file_element);
    }
    src += PadTo4(count * file_element);
  }
}

}  // namespace

bool ConvertObject(vos::PPCContext& ctx, ObjectBuilder* builder) {
  const FileRun* runs = builder->first_run.get();
  const uint32_t run_count = builder->data_record->run_count;
  if (!FirstRunSuitsSlot(builder, runs)) return false;
  if (!AllocObjectBlock(builder, RuntimeSize(builder->binding.get(), runs, run_count))) return false;
  LayRunTable(builder, runs, run_count);
  ConvertRuns(ctx, builder, runs, run_count);
  return true;
}

void ReleaseBuilder(ObjectBuilder* builder) {
  // The builder owns no temporary buffer of its own: the block belongs to the slot once converted.
  builder->header = nullptr;
  builder->block = 0;
  builder->extra_copy = 0;
  builder->extra_size = 0;
}

void ConvertElement(ObjectBuilder* builder, BoundType* type, uint32_t run_form, uint32_t dest, uint32_t src) {
  switch (run_form) {
    case rf::kRunValues: ConvertValue(builder, type, src, dest); break;
    case rf::kRunLocalRefs: ResolveLocalRef(builder, type->compiled.get(), src, dest); break;
    case rf::kRunHandles: WriteObjectHandle(builder, type->compiled.get(), src, dest); break;
    default: break;
  }
}

void ConvertValue(ObjectBuilder* builder, BoundType* type, uint32_t src, uint32_t dest) {
  CompiledType* compiled = type->compiled.get();
  if (!compiled) return;
  switch (compiled->kind()) {
    case kClassBasic: ConvertBasic(builder, compiled->basic_code(), src, dest); break;
    case kClassEnum: ConvertEnum(type, src, dest); break;
    case kClassFlags: ConvertFlags(builder, type, compiled->basic_code(), src, dest); break;
    case kClassStruct: ConvertStruct(builder, type, src, dest); break;
    default: break;
  }
}

void ConvertStruct(ObjectBuilder* builder, BoundType* type, uint32_t src, uint32_t dest) {
  ConvertStructAt(builder, type, src, dest, 0);
}

void ConvertField(ObjectBuilder* builder, BoundField* field, uint32_t src, uint32_t dest) {
  if (field->member) ConvertFieldAt(builder, field, src, dest, 0);
}

void ConvertBasic(ObjectBuilder* builder, uint32_t code, uint32_t src, uint32_t dest) {
  const uint8_t* s = Host(src);
  uint8_t* d = Host(dest);
  switch (code) {
    case rf::kBool: *d = LoadBE<uint32_t>(s) != 0 ? 1 : 0; break;
    case rf::kInt8: case rf::kUInt8: *d = uint8_t(LoadBE<uint32_t>(s)); break;
    case rf::kInt16: case rf::kUInt16: StoreBE<uint16_t>(d, uint16_t(LoadBE<uint32_t>(s))); break;
    case rf::kInt32: case rf::kUInt32: case rf::kId32: case rf::kFloat: StoreBE<uint32_t>(d, LoadBE<uint32_t>(s)); break;
    case rf::kInt64: case rf::kUInt64: case rf::kDouble: StoreBE<uint64_t>(d, LoadBE<uint64_t>(s)); break;
    case rf::kString: {
      uint32_t offset = LoadBE<uint32_t>(s);
      if (offset < builder->extra_size) StoreBE<uint32_t>(d, builder->extra_copy + offset);
      break;
    }
    default: break;
  }
}

void ConvertFlags(ObjectBuilder* builder, BoundType* type, uint32_t code, uint32_t src, uint32_t dest) {
  uint32_t mask = LoadBE<uint32_t>(Host(src));
  uint64_t result = 0;
  BoundField* fields = type->fields.get();
  for (uint32_t i = 0; i < type->field_count && i < 32; ++i) {
    if (!(mask & (1u << i))) continue;
    CompiledMember* member = fields[i].member.get();
    if (member) result |= member->value;
  }
  uint8_t* d = Host(dest);
  switch (code) {
    case rf::kInt8: case rf::kUInt8: *d = uint8_t(result); break;
    case rf::kInt16: case rf::kUInt16: StoreBE<uint16_t>(d, uint16_t(result)); break;
    case rf::kInt32: case rf::kUInt32: StoreBE<uint32_t>(d, uint32_t(result)); break;
    case rf::kInt64: case rf::kUInt64: StoreBE<uint64_t>(d, result); break;
    default: break;
  }
}

void ResolveLocalRef(ObjectBuilder* builder, CompiledType* expected, uint32_t src, uint32_t dest) {
  uint32_t run_index = LoadBE<uint16_t>(Host(src));
  uint32_t element = LoadBE<uint16_t>(Host(src + 2));
  if (run_index >= RunCount(builder)) return;
  RunEntry& run = Runs(builder)[run_index];
  if (run.form != rf::kRunValues || !CompiledType::IsSameOrDerived(expected, run.type.get())) return;
  if (element >= run.count) return;
  StoreBE<uint32_t>(Host(dest), run.data + element * run.type->size);
}

void ResolveArrayRef(ObjectBuilder* builder, BoundField* field, uint32_t src, uint32_t dest) {
  uint32_t run_index = LoadBE<uint16_t>(Host(src));
  uint32_t first = LoadBE<uint16_t>(Host(src + 2));
  uint32_t count = LoadBE<uint32_t>(Host(src + 4));
  if (run_index >= RunCount(builder)) return;
  RunEntry& run = Runs(builder)[run_index];
  uint32_t form = MemberCodeOf(field->member->packed);
  uint32_t wanted = form <= rf::kFormStruct ? rf::kRunValues : form == rf::kFormLocalRef ? rf::kRunLocalRefs : rf::kRunHandles;
  if (run.form != wanted) return;
  BoundType* type = field->type.get();
  if (!type || !type->compiled || run.type.get() != type->compiled.get()) return;
  if (first >= run.count || uint64_t(first) + count > run.count) return;
  StoreBE<uint32_t>(Host(dest), run.data + first * RuntimeElementSize(run));
  StoreBE<uint32_t>(Host(dest + 4), count);
}

VOS_GUEST_FUNCTION(SchemaBinding::Free);
VOS_GUEST_FUNCTION(BindSchema);
VOS_GUEST_FUNCTION(ConvertObject);
VOS_GUEST_FUNCTION(ReleaseBuilder);
VOS_GUEST_FUNCTION(ConvertElement);
VOS_GUEST_FUNCTION(ConvertValue);
VOS_GUEST_FUNCTION(ConvertStruct);
VOS_GUEST_FUNCTION(ConvertField);
VOS_GUEST_FUNCTION(ConvertBasic);
VOS_GUEST_FUNCTION(ConvertFlags);
VOS_GUEST_FUNCTION(ResolveLocalRef);
VOS_GUEST_FUNCTION(ResolveArrayRef);

}  // namespace ozu
