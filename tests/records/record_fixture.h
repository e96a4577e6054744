// Shared helpers of the record tests: a guest machine with the compiled types, buffers placed in guest memory,
// a reporter that keeps the load's messages, a builder of test descriptors, and byte patches of written files.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/named_value_table.h"
#include "foundation/record_file.h"
#include "foundation/record_pool.h"
#include "foundation/record_values.h"
#include "foundation/schema_binding.h"
#include "foundation/type_descriptor.h"
#include "record_writer.h"
#include "support/guest_fixture.h"

namespace ozu::test {

namespace rf = record_format;
using records::FieldDef;
using records::Holding;
using records::ObjectDef;
using records::RecordFileWriter;
using records::TypeDef;
using records::TypeKind;
using records::Value;

// Messages handed to the test reporter.
std::vector<std::string>& ReportedMessages();
// The reporter routine's guest address.
uint32_t TestReporterRoutine();

// Files are big-endian, so the bytes 00 00 01 02 read as 258. The casts come before the shifts
// because a byte would otherwise be promoted to a signed int. The caller must keep at + 3 inside
// the buffer.
inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
inline void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // The shifts run 24, 16, 8, 0, so the highest byte is stored first, as Get32 expects.
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
inline void Set16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
inline uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

// Header words by section: 0 types, 1 bases, 2 fields, 3 strings, 4 objects, 5 object data, 6 runs, 7 payload.
inline uint32_t SectionOffset(const std::vector<uint8_t>& b, int s) { return Get32(b, 8 + 8 * s); }
// Each section has an offset word followed by a count word, and the pairs start at byte 8. For
// section 3 the offset is at byte 32 and the count at byte 36.
inline uint32_t SectionCount(const std::vector<uint8_t>& b, int s) { return Get32(b, 12 + 8 * s); }

// Index of a type record by its name (version 1 files only: the names are plain).
inline uint32_t TypeIndex(const std::vector<uint8_t>& b, const std::string& name) {
  uint32_t types = SectionOffset(b, 0), strings = SectionOffset(b, 3);
  for (uint32_t t = 0; t < SectionCount(b, 0); ++t) {
    // A type record takes 12 bytes and begins with a 16-bit offset into the strings section, so
    // the name offset of type 2 is read at types + 24.
    const char* n = reinterpret_cast<const char*>(b.data() + strings + Get16(b, types + 12 * t));
    if (name == n) return t;
  }
  // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with type 0.
  ADD_FAILURE() << "no type " << name;
  return 0;
}

// Each field is written as "name:type", with an optional & or * before the type and [] after it.
// "items:*Counter[]" becomes a field named items, an array of object references to Counter.
inline TypeDef Struct(std::string name, std::vector<std::string> fields, std::vector<std::string> bases = {}) {
  TypeDef t;
  t.name = std::move(name);
  t.kind = TypeKind::kStruct;
  t.bases = std::move(bases);
  for (const std::string& f : fields) {
    FieldDef field;
    // A field needs its colon. Without one, find returns npos, npos + 1 wraps to 0, and the whole
    // text becomes both name and type.
    size_t colon = f.find(':');
    field.name = f.substr(0, colon);
    std::string type = f.substr(colon + 1);
    // The suffix is cut first, so "*Counter[]" turns into "*Counter" here and into "Counter" once
    // the prefix is dropped below.
    if (type.size() > 2 && type.substr(type.size() - 2) == "[]") {
      field.array = true;
      type.resize(type.size() - 2);
    }
    if (type[0] == '&') field.holding = Holding::kLocalRef;
    if (type[0] == '*') field.holding = Holding::kObjectRef;
    if (type[0] == '&' || type[0] == '*') type = type.substr(1);
    field.type = type;
    t.fields.push_back(field);
  }
  return t;
}

inline TypeDef Enumeration(std::string name, std::vector<std::string> names, bool flags = false) {
  TypeDef t;
  t.name = std::move(name);
  t.kind = flags ? TypeKind::kFlags : TypeKind::kEnum;
  t.enumerators = std::move(names);
  return t;
}

inline ObjectDef Object(std::string name, std::string type, Value value, uint32_t key = 0) {
  ObjectDef o;
  o.name = std::move(name);
  o.type = std::move(type);
  o.value = std::move(value);
  o.key = key;
  return o;
}

inline Value T(std::vector<std::pair<std::string, Value>> fields) { return Value::Table(std::move(fields)); }
inline Value S(std::string s) { return Value::String(std::move(s)); }
inline Value I(int64_t i) { return Value::Int(i); }
inline Value F(double f) { return Value::Float(f); }
inline Value L(std::vector<Value> v) { return Value::List(std::move(v)); }

// Builds test descriptors in guest memory.
class DescriptorBuilder {
 public:
  // The defaults let a test leave out trailing values in a brace list. A basic member uses type
  // and offset, a base member has a null name, and an on-load member puts the routine's guest
  // address in value.
  struct Member {
    const char* name;
    uint32_t code;
    TypeDescriptor* type = nullptr;
    uint32_t offset = 0;
    bool array = false;
    uint32_t value = 0;
  };
  explicit DescriptorBuilder(GuestMachine& machine) : machine_(machine) {}

  // Builds the descriptor in guest memory but does not register it. The caller passes it to
  // RegisterDescriptor before compiling the types.
  TypeDescriptor* Make(const char* name, uint32_t size, std::vector<Member> members, uint32_t alignment = 4,
                       bool routines = true) {
    auto* d = machine_.New<TypeDescriptor>();
    d->name = name ? machine_.String(name) : 0;
    d->size = size;
    d->alignment = alignment;
    if (routines) {
      d->construct = vos::GuestAddressOf<&RecordValuesNoWork>();
      d->destroy = vos::GuestAddressOf<&RecordValuesNoWork>();
    }
    d->origin_text = machine_.String("test_descriptors");
    // The number counts up from 1 within one builder, so its descriptors differ in origin even
    // when they share a name.
    d->origin_number = ++origin_;
    // One entry more than the members is allocated, for the end marker. Whole, with two members,
    // takes three entries.
    uint32_t list = machine_.heap().AllocZeroed(uint32_t(sizeof(DescriptorMember) * (members.size() + 1)));
    auto* m = vos::GuestToHost<DescriptorMember>(list);
    uint32_t n = 0;
    for (const Member& member : members) {
      m[n].name = member.name ? machine_.String(member.name) : 0;
      m[n].ref = vos::HostToGuest(member.type);
      m[n].value = member.value;
      // Offset, array flag and member code share one packed word, so they have to be set together.
      m[n].packed = PackMember(member.offset, member.array, member.code);
      m[n].origin_number = n + 1;
      ++n;
    }
    // The descriptor stores no member count. This marker is what ends the list.
    m[n].packed = PackMember(0, false, kMemberEnd);
    d->members = list;
    return d;
  }

 private:
  // Held by reference, so the machine must outlive the builder.
  GuestMachine& machine_;
  uint32_t origin_ = 0;
};

class RecordTest : public GuestTest {
 protected:
  // The registered descriptor of that name (built-in or the game's), after RegisterTableDescriptors.
  TypeDescriptor* Descriptor(const char* name) {
    DescriptorTable* table = g_descriptor_table.get();
    // A linear search by exact name that returns the first match. A miss fails the test and
    // returns null, so the caller may still go on with a null descriptor.
    for (uint32_t i = 0; i < table->count; ++i)
      if (std::strcmp(vos::GuestToHost<const char>(table->descriptors[i]->name), name) == 0)
        return table->descriptors[i].get();
    ADD_FAILURE() << "no descriptor " << name;
    return nullptr;
  }
  TypeDescriptor* Builtin(const char* name) {
    RegisterBuiltinDescriptors(ctx);
    return Descriptor(name);
  }
  CompiledTypeBlock* Compile() {
    // EXPECT_TRUE does not leave the function, so the block is returned even after a failed init,
    // and the caller should check it for null as PoolTest::SetUp does.
    EXPECT_TRUE(DescriptorTableInit(ctx));
    return GetCompiledTypes();
  }
  CompiledType* Compiled(const char* name) { return FindCompiledType(GetCompiledTypes(), name); }

  // A copy of the bytes in guest memory.
  uint32_t Place(const std::vector<uint8_t>& bytes) {
    // An empty file still gets one byte, so it has an address of its own. Link and Valid pass the
    // real size, 0, alongside it.
    uint32_t at = machine.heap().Alloc(uint32_t(bytes.size() ? bytes.size() : 1));
    if (!bytes.empty()) std::memcpy(vos::GuestToHost(at), bytes.data(), bytes.size());
    return at;
  }
  RecordPool* NewPool(uint32_t capacity = 200) {
    // The guest address of the named value table serves as the owner, because Create refuses an
    // owner of 0.
    return RecordPool::Create(GetCompiledTypes(), capacity, g_named_value_table.guest());
  }
  LoadErrorReporter* Reporter() {
    auto* r = machine.New<LoadErrorReporter>();
    r->routine = TestReporterRoutine();
    // Messages outlive a test, so they are cleared here. Reported then sees just those that came
    // after the latest call to Reporter.
    ReportedMessages().clear();
    return r;
  }
  ObjectMap* Link(RecordPool* pool, const std::vector<uint8_t>& bytes, LoadErrorReporter* reporter = nullptr) {
    // Each call places a new copy, so linking the same bytes twice gives the pool two buffers at
    // different addresses.
    return ParseRecordBuffer(ctx, pool, Place(bytes), uint32_t(bytes.size()), reporter);
  }
  bool Valid(const std::vector<uint8_t>& bytes, const char** problem = nullptr) {
    auto* reader = machine.New<RecordReader>();
    // Checks the file alone, without a pool. The cursor begins at the start, and end is one past
    // the last byte.
    reader->start = Place(bytes);
    reader->cursor = reader->start;
    reader->end = reader->start + uint32_t(bytes.size());
    return CheckRecordFile(reader, problem);
  }
  // The index is the object's position in its buffer, not its key, and must be below the map's
  // count. The result is null for an object that got no slot.
  static RecordSlot* SlotOf(ObjectMap* map, uint32_t index) { return map->entries.get()[index].get(); }
  template <typename T = uint8_t>
  static T* Data(RecordSlot* slot) {
    // Guest data is big-endian, so numbers are read through a be type, as in Data<be<int32_t>>.
    return vos::GuestToHost<T>(slot->object);
  }
  static std::string TextAt(uint32_t address) {
    const char* t = vos::GuestToHost<const char>(address);
    // A null text becomes a readable word, since building a std::string from a null pointer is
    // undefined.
    return t ? t : "(null)";
  }
  bool Reported(const std::string& part) {
    for (const std::string& m : ReportedMessages())
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
};

}  // namespace ozu::test
