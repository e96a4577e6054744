// The game's type descriptors: the 13 basic types and the types of the named record tables (shape data and its
// nodes, the named, id and root records). They are static data of the image; since the image's data starts
// zeroed here, each group is written into its guest block just before it is registered.
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/named_value_table.h"
#include "foundation/record_file_format.h"
#include "foundation/record_values.h"
#include "foundation/type_descriptor.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace rf = record_format;
using vos::GuestAddressOf;

namespace {

constexpr uint32_t kBuiltinCount = 13;
// Must be at least the number of definitions TableDefs returns: Write clears and fills one
// descriptor per definition and is given a capacity only for members and texts.
constexpr uint32_t kTableDescriptorCount = 17;

struct BuiltinDescriptorImage {
  TypeDescriptor descriptors[kBuiltinCount];
  DescriptorMember members[kBuiltinCount * 2];
  char texts[512];
};

// Members need one slot per entry plus one end marker per type. The 17 table types, with
// RootRecord's twelve handles, take 93 of the 160 slots.
struct TableDescriptorImage {
  TypeDescriptor descriptors[kTableDescriptorCount];
  DescriptorMember members[160];
  char texts[2048];
};

VOS_GUEST_GLOBAL(BuiltinDescriptorImage, g_builtin_descriptors);
VOS_GUEST_GLOBAL(TableDescriptorImage, g_table_descriptors);
VOS_GUEST_GLOBAL(uint8_t, g_builtin_descriptors_registered);
VOS_GUEST_GLOBAL(uint8_t, g_table_descriptors_registered);
VOS_GUEST_TEXT(kDescriptorOrigin, "foundation/record_descriptors");

// One entry of a type's member list before packing. What `value` carries depends on the code: an
// enumerator's number, an on-load routine's guest address or a basic type's format code.
struct MemberDef {
  const char* name;
  uint32_t code;
  const char* type;  // referenced descriptor by name, or null
  uint32_t offset = 0;
  bool array = false;
  uint32_t value = 0;
};

// `construct` and `destroy` are guest addresses, not host pointers. The tables below fill this
// struct by position, so its field order matters.
struct DescriptorDef {
  const char* name;
  uint32_t size;
  uint32_t alignment;
  uint32_t construct;
  uint32_t destroy;
  std::vector<MemberDef> members;
};

// Writes descriptor records, their member lists and texts into one guest block.
class ImageWriter {
 public:
  ImageWriter(TypeDescriptor* descriptors, DescriptorMember* members, size_t member_capacity, char* texts,
              size_t text_capacity)
      : descriptors_(descriptors), members_(members), member_capacity_(member_capacity), texts_(texts),
        text_capacity_(text_capacity) {}

  // Definition i becomes descriptor i, so Lookup can give a descriptor's address before it is
  // filled, and a type may refer to itself or to a later one. Running out of members stops the
  // whole call; the descriptors after that point keep the zeros written first, and their null
  // names make TableDescriptorNamed skip them.
  void Write(const std::vector<DescriptorDef>& defs) {
    std::memset(descriptors_, 0, sizeof(TypeDescriptor) * defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
      const DescriptorDef& def = defs[i];
      TypeDescriptor& d = descriptors_[i];
      d.name = Text(def.name);
      d.size = def.size;
      d.alignment = def.alignment;
      d.construct = def.construct;
      d.destroy = def.destroy;
      d.origin_text = kDescriptorOrigin.guest();
      d.origin_number = uint32_t(i + 1);
      // Taken before any slot is claimed, so it points at the first member, or straight at the end
      // marker for a type with none, such as ShapeNode.
      d.members = members_ + members_used_;
      uint32_t number = 0;
      for (const MemberDef& m : def.members) {
        DescriptorMember* dm = NextMember();
        if (!dm) return;
        dm->name = m.name ? Text(m.name) : 0;
        dm->ref = m.type ? Lookup(defs, m.type) : 0;
        dm->value = m.value;
        dm->packed = PackMember(m.offset, m.array, m.code);
        dm->origin_number = ++number;
      }
      // The lists lie back to back in one array and no length is stored, so this marker is what
      // separates one type's members from the next type's.
      DescriptorMember* end = NextMember();
      if (!end) return;
      end->packed = PackMember(0, false, kMemberEnd);
    }
  }

  // Descriptors of another block that this one's members may name.
  void AddKnown(const TypeDescriptor* descriptors, size_t count) { known_.push_back({descriptors, count}); }

 private:
  // Appends a copy with its terminator and returns its guest address. Equal texts are not shared:
  // "x" is stored again for each member that uses it. A text that does not fit gives address 0 and
  // leaves the used space unchanged.
  uint32_t Text(const char* text) {
    size_t n = std::strlen(text) + 1;
    if (texts_used_ + n > text_capacity_) {
      vos::logging::Core()->critical("Descriptor texts do not fit their block");
      return 0;
    }
    std::memcpy(texts_ + texts_used_, text, n);
    uint32_t address = vos::HostToGuest(texts_ + texts_used_);
    texts_used_ += n;
    return address;
  }
  // Clears the slot it hands out, so whatever Write leaves unset reads 0, as in the end marker,
  // where only `packed` is set.
  DescriptorMember* NextMember() {
    if (members_used_ >= member_capacity_) {
      vos::logging::Core()->critical("Descriptor members do not fit their block");
      return nullptr;
    }
    DescriptorMember* m = members_ + members_used_++;
    std::memset(m, 0, sizeof(*m));
    return m;
  }
  // Searches this block first, then the known blocks in the order they were added, so a local type
  // hides a known one of the same name. Local names come from the definitions because their guest
  // texts may not be written yet. A known block's guest texts are read, so that block must be
  // written before this runs.
  uint32_t Lookup(const std::vector<DescriptorDef>& defs, std::string_view name) {
    for (size_t i = 0; i < defs.size(); ++i)
      if (name == defs[i].name) return vos::HostToGuest(&descriptors_[i]);
    for (const auto& [descriptors, count] : known_)
      for (size_t i = 0; i < count; ++i)
        if (name == vos::GuestToHost<const char>(descriptors[i].name)) return vos::HostToGuest(&descriptors[i]);
    vos::logging::Core()->critical("Descriptor names an unknown type: {}", name);
    return 0;
  }

  TypeDescriptor* descriptors_;
  DescriptorMember* members_;
  size_t member_capacity_;
  size_t members_used_ = 0;
  char* texts_;
  size_t text_capacity_;
  size_t texts_used_ = 0;
  std::vector<std::pair<const TypeDescriptor*, size_t>> known_;
};

// Gives each basic type a single carrier member whose `value` holds its format code, and uses the
// size as the alignment too. The 4-byte types, float, string and id32 among them, are constructed
// as a zero word; the other widths get RecordValuesNoWork.
std::vector<DescriptorDef> BuiltinDefs() {
  uint32_t zero = GuestAddressOf<&ConstructZeroWord>();
  uint32_t none = GuestAddressOf<&RecordValuesNoWork>();
  struct Basic {
    const char* name;
    uint32_t code;
    uint32_t size;
  };
  static constexpr Basic kBasics[kBuiltinCount] = {
      {"bool", rf::kBool, 1},      {"int8", rf::kInt8, 1},     {"int16", rf::kInt16, 2},
      {"int32", rf::kInt32, 4},    {"int64", rf::kInt64, 8},   {"uint8", rf::kUInt8, 1},
      {"uint16", rf::kUInt16, 2},  {"uint32", rf::kUInt32, 4}, {"uint64", rf::kUInt64, 8},
      {"float", rf::kFloat, 4},    {"double", rf::kDouble, 8}, {"string", rf::kString, 4},
      {"id32", rf::kId32, 4},
  };
  std::vector<DescriptorDef> defs;
  for (const Basic& b : kBasics)
    defs.push_back({b.name, b.size, b.size, b.size == 4 ? zero : none, none,
                    {{nullptr, kMemberBasicCarrier, nullptr, 0, false, b.code}}});
  return defs;
}

// Offsets and sizes are written by hand and must agree with the structs that read the records. A
// handle takes 8 bytes: in NamedRecord `model` starts at 4, so `orientation` follows at 12. Bytes
// without an entry, such as NamedRecord's word at 64, are simply not described.
std::vector<DescriptorDef> TableDefs() {
  uint32_t none = GuestAddressOf<&RecordValuesNoWork>();
  auto on_load = [](uint32_t routine) { return MemberDef{nullptr, kMemberOnLoad, nullptr, 0, false, routine}; };
  auto value = [](const char* name, const char* type, uint32_t offset, bool array = false) {
    return MemberDef{name, kMemberTyped, type, offset, array};
  };
  // A single reference is one 4-byte address. With `array` set it is an address followed by a
  // count, 8 bytes in all, which is why ShapeData's base_steps at 4 is followed by shapes at 12.
  auto local_ref = [](const char* name, const char* type, uint32_t offset, bool array = false) {
    return MemberDef{name, kMemberLocalRef, type, offset, array};
  };
  auto handle = [](const char* name, const char* type, uint32_t offset) {
    return MemberDef{name, kMemberHandle, type, offset};
  };
  auto base = [](const char* type) { return MemberDef{nullptr, kMemberBase, type, 0}; };
  auto enumerator = [](const char* name, uint32_t v) { return MemberDef{name, kMemberEnumValue, nullptr, 0, false, v}; };

  std::vector<MemberDef> root_members;
  static const char* const kRootNames[kRootShapeCount] = {"shape_0", "shape_1", "shape_2", "shape_3",
                                                          "shape_4", "shape_5", "shape_6", "shape_7",
                                                          "shape_8", "shape_9", "shape_10", "shape_11"};
  // Handles are 8 bytes apart: shape_3 lands at 24 and shape_11 at 88, ending exactly at
  // RootRecord's size of 96.
  for (uint32_t i = 0; i < kRootShapeCount; ++i) root_members.push_back(handle(kRootNames[i], "ShapeData", 8 * i));
  root_members.push_back(on_load(GuestAddressOf<&NamedValueTable::OnRootLoaded>()));

  return {
      {"TransformKind", 4, 4, GuestAddressOf<&ConstructZeroWord>(), none,
       {enumerator("scale", 1), enumerator("rotate", 2), enumerator("axis_rotate", 3), enumerator("translate", 4)}},
      {"Orientation", 4, 4, GuestAddressOf<&ConstructZeroWord>(), none,
       {enumerator("heading", 0), enumerator("follow_velocity", 1), enumerator("face_target", 2),
        enumerator("custom", 3)}},
      {"Vector3", 12, 4, none, none, {value("x", "float", 0), value("y", "float", 4), value("z", "float", 8)}},
      {"Colour3", 12, 4, none, none, {value("r", "float", 0), value("g", "float", 4), value("b", "float", 8)}},
      {"ShapeStyle", 20, 4, GuestAddressOf<&ConstructShapeStyle>(), none,
       {value("name", "string", 0), value("r", "float", 4), value("g", "float", 8), value("b", "float", 12),
        value("a", "float", 16)}},
      {"TransformStep", 20, 4, none, none,
       {value("kind", "TransformKind", 0), value("x", "float", 4), value("y", "float", 8), value("z", "float", 12),
        value("angle", "float", 16)}},
      // Every node starts with its kind word, set by its own construct routine, never by the data.
      {"ShapeNode", 4, 4, GuestAddressOf<&ConstructZeroWord>(), none, {}},
      {"IndexPair", 8, 4, none, none, {value("first", "int32", 0), value("second", "int32", 4)}},
      {"LineSetNode", 16, 4, GuestAddressOf<&ConstructLineSetNode>(), none,
       {base("ShapeNode"), local_ref("colour", "ShapeStyle", 4), value("pairs", "IndexPair", 8, true)}},
      {"ArcNode", 36, 4, GuestAddressOf<&ConstructArcNode>(), none,
       {base("ShapeNode"), local_ref("colour", "ShapeStyle", 4), value("centre_x", "float", 8),
        value("centre_y", "float", 12), value("z", "float", 16), value("radius", "float", 20),
        value("segments", "int32", 24), value("start_angle", "float", 28), value("first_segment", "int32", 32)}},
      {"TransformNode", 16, 4, GuestAddressOf<&ConstructTransformNode>(), none,
       {base("ShapeNode"), local_ref("child", "ShapeNode", 4), local_ref("steps", "TransformStep", 8, true)}},
      {"GroupNode", 12, 4, GuestAddressOf<&ConstructGroupNode>(), none,
       {base("ShapeNode"), local_ref("children", "ShapeNode", 4, true)}},
      {"ShapeEntry", 12, 4, GuestAddressOf<&ConstructShapeEntry>(), none,
       {value("name", "string", 0), local_ref("root_nodes", "ShapeNode", 4, true)}},
      {"ShapeData", 48, 4, GuestAddressOf<&ConstructShapeData>(), GuestAddressOf<&ReleaseShapeCache>(),
       {value("cap_length", "float", 0), local_ref("base_steps", "TransformStep", 4, true),
        value("shapes", "ShapeEntry", 12, true), value("points", "Vector3", 28, true)}},
      {"NamedRecord", 72, 4, GuestAddressOf<&ConstructNamedRecord>(), none,
       {value("name", "string", 0), handle("model", "ShapeData", 4), value("orientation", "Orientation", 12),
        value("up", "Vector3", 16), value("line_colour", "Colour3", 28), value("line_brightness", "float", 40),
        value("glow_colour", "Colour3", 44), value("glow_brightness", "float", 56), value("glow_size", "float", 60),
        value("death_handler", "string", 68), on_load(GuestAddressOf<&NamedValueTable::OnNamedRecordLoaded>())}},
      {"IdRecord", 8, 4, GuestAddressOf<&ConstructIdRecord>(), none,
       {value("id", "id32", 0), value("text", "string", 4),
        on_load(GuestAddressOf<&NamedValueTable::OnIdRecordLoaded>())}},
      {"RootRecord", 96, 4, GuestAddressOf<&ConstructRootRecord>(), none, root_members},
  };
}

// Compares the guest texts one by one and passes over descriptors without a name. The block starts
// zeroed, so the result is null until RegisterTableDescriptors has filled it.
TypeDescriptor* TableDescriptorNamed(std::string_view name) {
  for (TypeDescriptor& d : g_table_descriptors->descriptors)
    if (d.name && name == vos::GuestToHost<const char>(d.name)) return &d;
  return nullptr;
}

}  // namespace

// The flag is set before the work, so a repeated or nested call returns at once and no descriptor
// is registered twice.
void RegisterBuiltinDescriptors(vos::PPCContext& ctx) {
  if (*g_builtin_descriptors_registered) return;
  *g_builtin_descriptors_registered = 1;
  BuiltinDescriptorImage* image = g_builtin_descriptors.get();
  ImageWriter writer(image->descriptors, image->members, std::size(image->members), image->texts,
                     sizeof(image->texts));
  writer.Write(BuiltinDefs());
  // Registration waits until the whole block is written, so each descriptor already has its name
  // and member list.
  for (TypeDescriptor& d : image->descriptors) RegisterDescriptor(ctx, &d);
}

void RegisterTableDescriptors(vos::PPCContext& ctx) {
  if (*g_table_descriptors_registered) return;
  *g_table_descriptors_registered = 1;
  // The basic types must be written first: table members name "float", "int32", "string" and
  // "id32", which Lookup finds only through the built-in block's texts.
  RegisterBuiltinDescriptors(ctx);
  TableDescriptorImage* image = g_table_descriptors.get();
  ImageWriter writer(image->descriptors, image->members, std::size(image->members), image->texts,
                     sizeof(image->texts));
  writer.AddKnown(g_builtin_descriptors->descriptors, kBuiltinCount);
  std::vector<DescriptorDef> defs = TableDefs();
  writer.Write(defs);
  for (size_t i = 0; i < defs.size(); ++i) RegisterDescriptor(ctx, &image->descriptors[i]);
}

TypeDescriptor* NamedRecordDescriptor() { return TableDescriptorNamed("NamedRecord"); }
TypeDescriptor* IdRecordDescriptor() { return TableDescriptorNamed("IdRecord"); }
TypeDescriptor* RootRecordDescriptor() { return TableDescriptorNamed("RootRecord"); }

VOS_GUEST_FUNCTION(RegisterBuiltinDescriptors);
VOS_GUEST_FUNCTION(RegisterTableDescriptors);

}  // namespace ozu
