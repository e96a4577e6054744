/*
 * Encodes the collected types and objects into one binary file, with numbers stored big-endian.
 * RecordFileWriter::Write runs the stages in a fixed order: MakeLayout gives types their indexes,
 * sizes and offsets, WriteSchema stores them, OrderObjects sorts the objects by key, WriteObjects
 * encodes those that have data through an ObjectEncoder, and AssembleFile joins the sections and
 * seals them. Later stages depend on earlier ones, since records hold type indexes and object
 * positions instead of names. Layout and ObjectOrder point into the writer's own lists, so those
 * must stay unchanged during a Write.
 */
#include "record_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <set>

#include "foundation/checksum_trailer.h"
#include "foundation/record_file_format.h"

namespace ozu::records {

namespace rf = record_format;

namespace {

struct BasicType {
  const char* name;
  uint16_t code;
};
// The order fixes the type indexes stored in the file: these 13 entries take 0 to 12 and the
// source's types follow from 13. Their names cannot be reused, as MakeLayout finds them already in
// the index.
constexpr BasicType kBasics[] = {
    {"bool", rf::kBool},     {"int8", rf::kInt8},     {"int16", rf::kInt16},   {"int32", rf::kInt32},
    {"int64", rf::kInt64},   {"uint8", rf::kUInt8},   {"uint16", rf::kUInt16}, {"uint32", rf::kUInt32},
    {"uint64", rf::kUInt64}, {"float", rf::kFloat},   {"double", rf::kDouble}, {"string", rf::kString},
    {"id32", rf::kId32},
};

void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
  Put32(p, uint32_t(v >> 32));
  Put32(p + 4, uint32_t(v));
}

// The holding decides first, so a reference to a structure is marked as a reference; only a field
// held by value shows the kind of its type. Arrays keep the same form and are told apart by a flag
// of their own.
uint8_t FormOf(TypeKind kind, Holding holding) {
  if (holding == Holding::kLocalRef) return rf::kFormLocalRef;
  if (holding == Holding::kObjectRef) return rf::kFormObjectRef;
  return uint8_t(kind);  // basic 0, enumeration 1, flag set 2, structure 3
}

// The schema with every type's index, stored size and part offsets.
struct Layout {
  // Parallel lists: base_offsets goes with bases, and field_types and field_offsets go with
  // fields. `fields` points into the TypeDef list given to MakeLayout, which has to outlive the
  // layout and must not move.
  struct Type {
    std::string name;
    TypeKind kind;
    uint16_t code = 0;
    uint32_t size = 0;
    std::vector<uint16_t> bases;
    std::vector<uint32_t> base_offsets;
    std::vector<const FieldDef*> fields;
    std::vector<uint16_t> field_types;
    std::vector<uint32_t> field_offsets;
    std::vector<std::string> enumerators;
    int state = 0;  // 0 new, 1 sizing, 2 sized
  };
  std::vector<Type> types;
  std::map<std::string, uint16_t> index;

  uint16_t Index(const std::string& name, const std::string& where) const {
    auto it = index.find(name);
    if (it == index.end()) throw WriteError(where + ": unknown type '" + name + "'");
    return it->second;
  }
  // Searches up through the bases of `actual`, however many levels. It ends because Size has
  // already refused a type that is among its own bases. If Boss is based on Enemy, a Boss fits
  // where an Enemy is expected, but not the other way round.
  bool SameOrDerived(uint16_t expected, uint16_t actual) const {
    if (expected == actual) return true;
    for (uint16_t b : types[actual].bases)
      if (SameOrDerived(expected, b)) return true;
    return false;
  }
  // Adds up bases first and then fields, with no padding, sizing the types held by value on the
  // way. Example: an enumeration, an array and a reference lie at 0, 4 and 12, for a size of 16.
  uint32_t Size(uint16_t t) {
    Type& type = types[t];
    if (type.state == 2) return type.size;
    // Meeting a type still being sized means it holds itself by value or as a base, which has no
    // finite size. References and arrays do not recurse, so a structure may refer to its own type.
    if (type.state == 1) throw WriteError("type '" + type.name + "' contains itself");
    type.state = 1;
    uint32_t at = 0;
    for (uint16_t b : type.bases) {
      if (types[b].kind != TypeKind::kStruct) throw WriteError("type '" + type.name + "': a base is not a structure");
      type.base_offsets.push_back(at);
      at += Size(b);
    }
    for (size_t f = 0; f < type.fields.size(); ++f) {
      const FieldDef& field = *type.fields[f];
      type.field_offsets.push_back(at);
      // An array field is a run index and an element number (16 bits each) and a 32-bit count; a
      // reference is 4 bytes whatever it points at. What they name lies elsewhere, in runs or in
      // another object.
      if (field.array)
        at += 8;
      else if (field.holding != Holding::kValue)
        at += 4;
      else
        at += Size(type.field_types[f]);
      if (field.holding != Holding::kValue && types[type.field_types[f]].kind != TypeKind::kStruct)
        throw WriteError("type '" + type.name + "', field '" + field.name + "': only structures are referenced");
    }
    // Sizes and offsets are stored in 16 bits in the schema records.
    if (at > 0xFFFF) throw WriteError("type '" + type.name + "' is too large");
    type.size = at;
    type.state = 2;
    return at;
  }
};

Layout MakeLayout(const std::vector<TypeDef>& defs) {
  Layout layout;
  for (const BasicType& b : kBasics) {
    Layout::Type t;
    t.name = b.name;
    t.kind = TypeKind::kBasic;
    t.code = b.code;
    t.size = rf::StoredBasicSize(b.code);
    t.state = 2;
    layout.index[t.name] = uint16_t(layout.types.size());
    layout.types.push_back(t);
  }
  // First pass: names and indexes only. Fields and bases are looked up in the second pass, so a
  // type may name one that is defined after it.
  for (const TypeDef& def : defs) {
    if (layout.index.count(def.name)) throw WriteError("type '" + def.name + "' is defined twice");
    if (def.kind == TypeKind::kBasic) throw WriteError("type '" + def.name + "': basic types are built in");
    Layout::Type t;
    t.name = def.name;
    t.kind = def.kind;
    t.enumerators = def.enumerators;
    if (def.kind == TypeKind::kEnum || def.kind == TypeKind::kFlags) {
      t.size = 4;
      t.state = 2;
      if (def.kind == TypeKind::kFlags && def.enumerators.size() > 32)
        throw WriteError("flag set '" + def.name + "' has more than 32 names");
    }
    layout.index[t.name] = uint16_t(layout.types.size());
    layout.types.push_back(t);
  }
  size_t first = std::size(kBasics);
  for (size_t i = 0; i < defs.size(); ++i) {
    Layout::Type& t = layout.types[first + i];
    for (const std::string& base : defs[i].bases) t.bases.push_back(layout.Index(base, "type '" + t.name + "'"));
    for (const FieldDef& field : defs[i].fields) {
      t.fields.push_back(&field);
      t.field_types.push_back(layout.Index(field.type, "type '" + t.name + "', field '" + field.name + "'"));
    }
  }
  for (size_t i = 0; i < layout.types.size(); ++i) layout.Size(uint16_t(i));
  return layout;
}

// A block of equal-sized elements of one type: the values themselves, or 4-byte references when
// the form is not kRunValues. `bytes` holds count * element_size bytes, before any padding.
struct Run {
  uint16_t type;
  uint16_t form;
  uint32_t element_size;
  uint32_t count = 0;
  std::vector<uint8_t> bytes;
};

// Encodes one object's runs and extra bytes.
class ObjectEncoder {
 public:
  // Keeps references to its arguments, so they have to outlive it. Use one encoder for one object:
  // call Encode once, then read runs_ and extra_.
  ObjectEncoder(const Layout& layout, const ObjectDef& object, const std::map<std::string, uint32_t>& object_index,
                const std::map<std::string, uint16_t>& object_types)
      : layout_(layout), object_(object), object_index_(object_index), object_types_(object_types) {}

  void Encode() {
    uint16_t type = layout_.Index(object_.type, Where());
    // The object's own value becomes run 0, since nothing has been placed before it. It is not
    // entered in value_runs_, so further values of the same type go into another run.
    uint32_t run = NewRun(type, rf::kRunValues, 1);
    std::vector<uint8_t> bytes(layout_.types[type].size);
    EncodeValue(type, object_.value, bytes.data(), "value");
    std::memcpy(runs_[run].bytes.data(), bytes.data(), bytes.size());
  }

  std::vector<Run> runs_;
  std::vector<uint8_t> extra_;

 private:
  std::string Where() const { return "object '" + object_.name + "'"; }
  [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
    throw WriteError(Where() + ", " + path + ": " + what);
  }

  uint32_t NewRun(uint16_t type, uint16_t form, uint32_t count) {
    // Keeps 0xFFFF from being handed out as a run index, because it marks an absent reference or
    // array.
    if (runs_.size() >= 0xFFFF) Fail("runs", "too many runs");
    if (count > 0xFFFF) Fail("runs", "too many elements in one run");
    Run run{type, form, form == rf::kRunValues ? layout_.types[type].size : 4u};
    run.count = count;
    run.bytes.assign(size_t(count) * run.element_size, 0);
    runs_.push_back(std::move(run));
    return uint32_t(runs_.size() - 1);
  }

  // A value of `type` placed in the object's shared run of that type; returns (run, element).
  std::pair<uint16_t, uint16_t> PlaceValue(uint16_t type, const Value& value, const std::string& path) {
    auto it = value_runs_.find(type);
    uint32_t run = it != value_runs_.end() ? it->second : NewRun(type, rf::kRunValues, 0);
    // Entered before encoding, so that a nested value of the same type finds this run.
    value_runs_[type] = run;
    Run& r = runs_[run];
    if (r.count >= 0xFFFF) Fail(path, "too many values of one type");
    // The element is claimed before its contents are encoded: if an outer value takes element 0, a
    // value of the same type nested in it takes element 1, and the outer number stays right.
    uint32_t element = r.count++;
    r.bytes.resize(size_t(r.count) * r.element_size);
    // A separate buffer, because EncodeValue may add runs or enlarge this one, after which `r` and
    // pointers into its bytes may no longer hold; that is also why the copy below looks the run up
    // again.
    std::vector<uint8_t> bytes(r.element_size);
    EncodeValue(type, value, bytes.data(), path);
    std::memcpy(runs_[run].bytes.data() + size_t(element) * runs_[run].element_size, bytes.data(), bytes.size());
    return {uint16_t(run), uint16_t(element)};
  }

  // A reference to a value inside the object: an inline table (its "type" may name a derived type) or "@label".
  std::pair<uint16_t, uint16_t> PlaceRef(uint16_t expected, const Value& value, const std::string& path) {
    if (value.kind == Value::kString) {
      if (value.s.empty() || value.s[0] != '@') Fail(path, "a reference is a table or an @label");
      std::string label = value.s.substr(1);
      // A label is encoded once; later mentions return the same run and element, so all of them
      // share one value. The type is checked at each mention, as each field may expect a different
      // one.
      if (auto it = labels_.find(label); it != labels_.end()) {
        if (!layout_.SameOrDerived(expected, it->second.first)) Fail(path, "label '" + label + "' has the wrong type");
        return it->second.second;
      }
      auto def = object_.labels.find(label);
      if (def == object_.labels.end()) Fail(path, "unknown label '" + label + "'");
      uint16_t type = layout_.Index(def->second.first, Where() + ", label '" + label + "'");
      if (!layout_.SameOrDerived(expected, type)) Fail(path, "label '" + label + "' has the wrong type");
      // A label is placed where it is first named: one that names itself on the way would be placed without end.
      if (!placing_.insert(label).second) Fail(path, "label '" + label + "' refers back to itself");
      auto placed = PlaceValue(type, def->second.second, "label " + label);
      placing_.erase(label);
      labels_[label] = {type, placed};
      return placed;
    }
    // Without a "type" entry the value has the field's declared type. Find returns null for a
    // value that is not a table, so a positional list keeps the declared type as well.
    uint16_t type = expected;
    if (const Value* named = value.Find("type")) {
      if (named->kind != Value::kString) Fail(path, "'type' is a type name");
      type = layout_.Index(named->s, Where() + ", " + path);
      if (!layout_.SameOrDerived(expected, type))
        Fail(path, "type '" + named->s + "' is not a " + layout_.types[expected].name);
    }
    return PlaceValue(type, value, path);
  }

  // Returns the object's place in key order, which is what an object reference stores, not its key
  // or name. OrderObjects must therefore have placed all objects before one is encoded.
  uint32_t ObjectIndexOf(uint16_t expected, const Value& value, const std::string& path) {
    if (value.kind != Value::kString) Fail(path, "an object is named by a text");
    auto it = object_index_.find(value.s);
    if (it == object_index_.end()) Fail(path, "unknown object '" + value.s + "'");
    if (!layout_.SameOrDerived(expected, object_types_.at(value.s)))
      Fail(path, "object '" + value.s + "' is not a " + layout_.types[expected].name);
    return it->second;
  }

  uint32_t Text(const std::string& text) {
    // A text field left out holds offset 0: the texts start after an empty one, so it reads as "" and not as the
    // object's first text.
    if (extra_.empty()) extra_.push_back(0);
    // Offsets count from the start of this object's extra bytes: after the leading zero, "ab" lies
    // at 1 and the next text at 4. Equal texts are stored again each time.
    uint32_t offset = uint32_t(extra_.size());
    extra_.insert(extra_.end(), text.begin(), text.end());
    extra_.push_back(0);
    return offset;
  }

  // True and false pass as 1 and 0 for integer fields, but a bool field refuses an integer.
  int64_t Integer(const Value& value, const std::string& path) {
    if (value.kind == Value::kInt) return value.i;
    if (value.kind == Value::kBool) return value.b ? 1 : 0;
    Fail(path, "an integer is expected");
  }

  // Narrow integers are range-checked and then written as a full 32-bit word with the sign
  // extended: int8 -1 becomes FF FF FF FF. `dst` must have room for 4 bytes, or 8 for the 64-bit
  // types and double.
  void EncodeBasic(uint16_t code, const Value& value, uint8_t* dst, const std::string& path) {
    auto ranged = [&](int64_t lo, int64_t hi) {
      int64_t v = Integer(value, path);
      if (v < lo || v > hi) Fail(path, "the value does not fit its type");
      return v;
    };
    switch (code) {
      case rf::kBool:
        if (value.kind != Value::kBool) Fail(path, "true or false is expected");
        Put32(dst, value.b ? 1 : 0);
        break;
      case rf::kInt8: Put32(dst, uint32_t(ranged(-128, 127))); break;
      case rf::kUInt8: Put32(dst, uint32_t(ranged(0, 255))); break;
      case rf::kInt16: Put32(dst, uint32_t(ranged(-32768, 32767))); break;
      case rf::kUInt16: Put32(dst, uint32_t(ranged(0, 65535))); break;
      case rf::kInt32: Put32(dst, uint32_t(ranged(INT32_MIN, INT32_MAX))); break;
      case rf::kUInt32:
      case rf::kId32: Put32(dst, uint32_t(ranged(0, UINT32_MAX))); break;
      case rf::kInt64:
      case rf::kUInt64: Put64(dst, uint64_t(Integer(value, path))); break;
      case rf::kFloat:
      case rf::kDouble: {
        double d;
        if (value.kind == Value::kFloat)
          d = value.f;
        else if (value.kind == Value::kInt)
          d = double(value.i);
        else
          Fail(path, "a number is expected");
        if (code == rf::kFloat)
          Put32(dst, std::bit_cast<uint32_t>(float(d)));
        else
          Put64(dst, std::bit_cast<uint64_t>(d));
        break;
      }
      case rf::kString:
        if (value.kind != Value::kString) Fail(path, "a text is expected");
        // The game reads a text up to its first zero byte: what follows one would be lost without a word.
        if (value.s.find('\0') != std::string::npos) Fail(path, "a text holds a zero byte");
        Put32(dst, Text(value.s));
        break;
      default: Fail(path, "unknown basic type");
    }
  }

  // The position in the type's list is the stored number, so reordering the names in a source
  // changes what is written for them.
  uint32_t EnumeratorIndex(const Layout::Type& type, const Value& value, const std::string& path) {
    if (value.kind != Value::kString) Fail(path, "a name of " + type.name + " is expected");
    for (size_t i = 0; i < type.enumerators.size(); ++i)
      if (type.enumerators[i] == value.s) return uint32_t(i);
    Fail(path, "'" + value.s + "' is not a name of " + type.name);
  }

  void EncodeValue(uint16_t t, const Value& value, uint8_t* dst, const std::string& path) {
    const Layout::Type& type = layout_.types[t];
    switch (type.kind) {
      case TypeKind::kBasic: EncodeBasic(type.code, value, dst, path); break;
      case TypeKind::kEnum: Put32(dst, EnumeratorIndex(type, value, path)); break;
      case TypeKind::kFlags: {
        if (value.kind != Value::kList) Fail(path, "a list of names of " + type.name + " is expected");
        // A name given twice sets the same bit again. The first and third names give binary 101,
        // or 5; an empty list gives 0.
        uint32_t mask = 0;
        for (const Value& v : value.list) mask |= 1u << EnumeratorIndex(type, v, path);
        Put32(dst, mask);
        break;
      }
      case TypeKind::kStruct: EncodeStruct(t, value, dst, path); break;
    }
  }

  void EncodeStruct(uint16_t t, const Value& value, uint8_t* dst, const std::string& path) {
    const Layout::Type& type = layout_.types[t];
    if (value.kind == Value::kList) {  // positional: the type's own fields in order
      if (!type.bases.empty()) Fail(path, "a derived structure is written as a table");
      if (value.list.size() != type.fields.size()) Fail(path, "the list does not give every field of " + type.name);
      for (size_t f = 0; f < type.fields.size(); ++f)
        EncodeField(t, f, value.list[f], dst + type.field_offsets[f], path + "." + type.fields[f]->name);
      return;
    }
    if (value.kind != Value::kTable) Fail(path, "a table is expected for " + type.name);
    // EncodeParts adds the field names of the type and all its bases; a table entry not among them
    // is refused below. "type" is allowed from the start, as it chooses the type and is not stored
    // as a field.
    std::set<std::string> used{"type"};
    EncodeParts(t, value, dst, path, used);
    for (const auto& [name, v] : value.table)
      if (!used.count(name)) Fail(path, "type " + type.name + " has no field '" + name + "'");
  }

  void EncodeParts(uint16_t t, const Value& table, uint8_t* dst, const std::string& path, std::set<std::string>& used) {
    const Layout::Type& type = layout_.types[t];
    // Bases read the same flat table: the source does not nest inherited fields, but each base
    // writes at its own offset. The recursion goes through every level.
    for (size_t b = 0; b < type.bases.size(); ++b) EncodeParts(type.bases[b], table, dst + type.base_offsets[b], path, used);
    for (size_t f = 0; f < type.fields.size(); ++f) {
      const FieldDef& field = *type.fields[f];
      uint8_t* at = dst + type.field_offsets[f];
      const Value* v = table.Find(field.name);
      used.insert(field.name);
      if (v)
        EncodeField(t, f, *v, at, path + "." + field.name);
      else
        EncodeAbsent(field, at);
    }
  }

  // A field the source leaves out: references and arrays name nothing, values stay zero.
  void EncodeAbsent(const FieldDef& field, uint8_t* at) {
    // The target buffer starts out as zeros, so only the marks that differ are written. A left-out
    // number is 0 and a left-out enumeration its first name; an array gets index 0xFFFF with a
    // count of 0.
    if (field.array) {
      Put16(at, 0xFFFF);
    } else if (field.holding == Holding::kLocalRef) {
      Put16(at, 0xFFFF);
    } else if (field.holding == Holding::kObjectRef) {
      Put32(at, 0xFFFFFFFF);
    }
  }

  void EncodeField(uint16_t t, size_t f, const Value& value, uint8_t* at, const std::string& path) {
    const Layout::Type& type = layout_.types[t];
    const FieldDef& field = *type.fields[f];
    uint16_t field_type = type.field_types[f];
    if (field.array) {
      if (value.kind != Value::kList) Fail(path, "a list is expected");
      if (value.list.empty()) {
        EncodeAbsent(field, at);
        return;
      }
      uint16_t form = field.holding == Holding::kValue      ? rf::kRunValues
                      : field.holding == Holding::kLocalRef ? rf::kRunLocalRefs
                                                            : rf::kRunHandles;
      // An array gets a run of its own, so its elements lie side by side from element 0 and the
      // field needs only the run index and count. Three elements in run 4 give 00 04, 00 00, 00 00
      // 00 03.
      uint32_t run = NewRun(field_type, form, uint32_t(value.list.size()));
      uint32_t element_size = runs_[run].element_size;
      for (size_t i = 0; i < value.list.size(); ++i) {
        std::string item = path + "[" + std::to_string(i) + "]";
        // Elements may add further runs while being encoded, so each is built in its own buffer
        // and runs_ is indexed anew for the copy.
        std::vector<uint8_t> bytes(element_size);
        if (field.holding == Holding::kValue) {
          // Elements share one fixed size, so a derived type, which may be larger, cannot stand
          // among them; an array of references can hold it.
          if (const Value* named = value.list[i].Find("type"); named && named->s != layout_.types[field_type].name)
            Fail(item, "an array of values holds only " + layout_.types[field_type].name);
          EncodeValue(field_type, value.list[i], bytes.data(), item);
        } else if (field.holding == Holding::kLocalRef) {
          auto [r, e] = PlaceRef(field_type, value.list[i], item);
          Put16(bytes.data(), r);
          Put16(bytes.data() + 2, e);
        } else {
          Put32(bytes.data(), ObjectIndexOf(field_type, value.list[i], item));
        }
        std::memcpy(runs_[run].bytes.data() + i * element_size, bytes.data(), element_size);
      }
      Put16(at, uint16_t(run));
      Put16(at + 2, 0);
      Put32(at + 4, uint32_t(value.list.size()));
      return;
    }
    if (field.holding == Holding::kLocalRef) {
      auto [r, e] = PlaceRef(field_type, value, path);
      Put16(at, r);
      Put16(at + 2, e);
    } else if (field.holding == Holding::kObjectRef) {
      Put32(at, ObjectIndexOf(field_type, value, path));
    } else {
      EncodeValue(field_type, value, at, path);
    }
  }

  const Layout& layout_;
  const ObjectDef& object_;
  const std::map<std::string, uint32_t>& object_index_;
  const std::map<std::string, uint16_t>& object_types_;
  std::map<uint16_t, uint32_t> value_runs_;
  // For each label placed: its type, then its run and element.
  std::map<std::string, std::pair<uint16_t, std::pair<uint16_t, uint16_t>>> labels_;
  std::set<std::string> placing_;
};

class StringPool {
 public:
  // Equal names share one entry, so a field name used in many types is stored once. The size check
  // keeps offsets within 16 bits. With the built-in types added first, "bool" lies at 0 and "int8"
  // at 5.
  uint16_t Add(const std::string& text) {
    if (auto it = offsets_.find(text); it != offsets_.end()) return it->second;
    if (bytes_.size() + text.size() + 1 > 0xFFFF) throw WriteError("the names do not fit the string pool");
    uint16_t offset = uint16_t(bytes_.size());
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
    offsets_[text] = offset;
    return offset;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  std::map<std::string, uint16_t> offsets_;
};

}  // namespace

const Value* Value::Find(const std::string& name) const {
  if (kind != kTable) return nullptr;
  for (const auto& [key, value] : table)
    if (key == name) return &value;
  return nullptr;
}

uint32_t KeyOfName(const std::string& name) {
  // 32-bit FNV-1a over the bytes of the name. A result of 0 is replaced by 1, because key 0 means
  // that no key was given.
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return h ? h : 1;
}

RecordFileWriter::RecordFileWriter() = default;

// Nothing is checked here; the checks on names and references wait for Write, so entries may come
// in any order.
void RecordFileWriter::AddType(TypeDef type) { types_.push_back(std::move(type)); }
void RecordFileWriter::AddObject(ObjectDef object) { objects_.push_back(std::move(object)); }

namespace {

// Version 2 stores its byte areas scrambled.
void ScrambleForVersion(std::vector<uint8_t>& bytes, uint32_t version) {
  if (version != rf::kScrambledVersion) return;
  // ScrambleArea is given separate areas to read and to write, so the input is copied first; the
  // length stays the same.
  std::vector<uint8_t> plain = bytes;
  rf::ScrambleArea(bytes.data(), plain.data(), int32_t(plain.size()));
}

// The schema's records, and its names as the file stores them.
struct SchemaSections {
  std::vector<uint8_t> types, bases, fields, strings;
};

void AppendTypeRecord(const Layout::Type& t, StringPool& pool, std::vector<uint8_t>& out) {
  uint8_t rec[12] = {};
  Put16(rec, pool.Add(t.name));
  // The record gives counts but no start positions, so base and field records have to follow in
  // the same order as the types.
  uint16_t fields = uint16_t(t.kind == TypeKind::kStruct ? t.fields.size() : t.enumerators.size());
  Put16(rec + 2, fields);
  Put16(rec + 4, uint16_t(t.bases.size()));
  Put16(rec + 6, uint16_t(t.kind));
  Put16(rec + 8, t.kind == TypeKind::kBasic ? t.code : 0);
  Put16(rec + 10, uint16_t(t.size));
  out.insert(out.end(), rec, rec + 12);
}

void AppendBaseRecords(const Layout::Type& t, std::vector<uint8_t>& out) {
  for (size_t b = 0; b < t.bases.size(); ++b) {
    uint8_t base[4];
    Put16(base, t.bases[b]);
    Put16(base + 2, uint16_t(t.base_offsets[b]));
    out.insert(out.end(), base, base + 4);
  }
}

// A structure's fields, or the names of an enumeration or flag set as enumerator fields of no type.
void AppendFieldRecords(const Layout& layout, const Layout::Type& t, StringPool& pool, std::vector<uint8_t>& out) {
  if (t.kind == TypeKind::kStruct) {
    for (size_t f = 0; f < t.fields.size(); ++f) {
      uint8_t field[8] = {};
      Put16(field, pool.Add(t.fields[f]->name));
      Put16(field + 2, t.field_types[f]);
      Put16(field + 4, uint16_t(t.field_offsets[f]));
      field[6] = FormOf(layout.types[t.field_types[f]].kind, t.fields[f]->holding);
      field[7] = t.fields[f]->array ? 1 : 0;
      out.insert(out.end(), field, field + 8);
    }
    return;
  }
  for (const std::string& name : t.enumerators) {
    uint8_t field[8] = {};
    Put16(field, pool.Add(name));
    Put16(field + 2, rf::kNoIndex);
    field[6] = rf::kFormEnumerator;
    out.insert(out.end(), field, field + 8);
  }
}

SchemaSections WriteSchema(const Layout& layout, uint32_t version) {
  SchemaSections schema;
  StringPool pool;
  for (const Layout::Type& t : layout.types) {
    AppendTypeRecord(t, pool, schema.types);
    AppendBaseRecords(t, schema.bases);
    AppendFieldRecords(layout, t, pool, schema.fields);
  }
  // Taken after the loop, since each type may still add names, and scrambled last, since the pool
  // works on plain bytes.
  schema.strings = pool.bytes();
  ScrambleForVersion(schema.strings, version);
  return schema;
}

// An explicit key wins; otherwise the key follows from the name, so renaming such an object gives
// it a new key and may move it in the file.
uint32_t KeyOf(const ObjectDef* o) { return o->key ? o->key : KeyOfName(o->name); }

// The objects in key order, with each one's index in that order and its type's index, by name.
struct ObjectOrder {
  std::vector<const ObjectDef*> order;
  std::map<std::string, uint32_t> index;
  std::map<std::string, uint16_t> types;
};

// Throws on two objects of one key or of one name, and on an object of an unknown type.
ObjectOrder OrderObjects(const std::vector<ObjectDef>& objects, const Layout& layout) {
  ObjectOrder objects_in_order;
  std::vector<const ObjectDef*>& order = objects_in_order.order;
  for (const ObjectDef& o : objects) order.push_back(&o);
  std::sort(order.begin(), order.end(), [&](auto* a, auto* b) { return KeyOf(a) < KeyOf(b); });
  for (size_t i = 0; i < order.size(); ++i) {
    // After sorting, equal keys are neighbours, so one comparison with the object before finds a
    // clash, whether the keys were given or hashed.
    if (i > 0 && KeyOf(order[i]) == KeyOf(order[i - 1]))
      throw WriteError("objects '" + order[i - 1]->name + "' and '" + order[i]->name + "' have the same key");
    if (!objects_in_order.index.emplace(order[i]->name, uint32_t(i)).second)
      throw WriteError("object '" + order[i]->name + "' is defined twice");
    objects_in_order.types[order[i]->name] = layout.Index(order[i]->type, "object '" + order[i]->name + "'");
  }
  return objects_in_order;
}

// The objects' index entries, their data records, the data's run records and the payload the runs and extra
// bytes fill.
struct ObjectSections {
  std::vector<uint8_t> entries, datas, runs, payload;
  uint32_t data_count = 0, run_count = 0;
};

// One object's data: its runs' records and bytes (each run padded to 4 bytes from its own start; objects follow
// one another with no gap), its extra bytes, and its data record naming object `index`.
void AppendObjectData(const Layout& layout, const ObjectOrder& objects, size_t index, uint32_t version,
                      ObjectSections& out) {
  const ObjectDef& o = *objects.order[index];
  ObjectEncoder encoder(layout, o, objects.index, objects.types);
  encoder.Encode();
  uint32_t data_size = 0;
  for (const Run& run : encoder.runs_) {
    uint8_t rec[6];
    Put16(rec, run.type);
    Put16(rec + 2, uint16_t(run.count));
    Put16(rec + 4, run.form);
    out.runs.insert(out.runs.end(), rec, rec + 6);
    // Rounds up to a multiple of 4: 10 bytes become 12, and 12 stay 12.
    uint32_t padded = (uint32_t(run.bytes.size()) + 3) & ~3u;
    out.payload.insert(out.payload.end(), run.bytes.begin(), run.bytes.end());
    out.payload.insert(out.payload.end(), padded - run.bytes.size(), 0);
    data_size += padded;
  }
  std::vector<uint8_t> extra = encoder.extra_;
  // Only the extra bytes are scrambled, for each object by itself; run bytes go into the payload
  // as they are.
  ScrambleForVersion(extra, version);
  out.payload.insert(out.payload.end(), extra.begin(), extra.end());
  uint8_t rec[16];
  Put32(rec, uint32_t(index));
  Put32(rec + 4, uint32_t(encoder.runs_.size()));
  // Counts the padded runs without the extra bytes, which have a size of their own in the next
  // word.
  Put32(rec + 8, data_size);
  Put32(rec + 12, uint32_t(extra.size()));
  out.datas.insert(out.datas.end(), rec, rec + 16);
  ++out.data_count;
  out.run_count += uint32_t(encoder.runs_.size());
}

// Every object's index entry, in key order; the data of those that have it.
ObjectSections WriteObjects(const Layout& layout, const ObjectOrder& objects, uint32_t version) {
  ObjectSections out;
  for (size_t i = 0; i < objects.order.size(); ++i) {
    const ObjectDef& o = *objects.order[i];
    uint8_t entry[8];
    Put32(entry, KeyOf(&o));
    Put16(entry + 4, objects.types.at(o.name));
    // data_count is the index this object's data record is about to get, so the entry must be
    // built before AppendObjectData raises it.
    Put16(entry + 6, o.has_data ? uint16_t(out.data_count) : rf::kNoIndex);
    out.entries.insert(out.entries.end(), entry, entry + 8);
    // An object without data still has an entry that others can refer to, but its value is not
    // encoded.
    if (!o.has_data) continue;
    if (out.data_count >= rf::kNoIndex) throw WriteError("too many objects with data");
    AppendObjectData(layout, objects, i, version, out);
  }
  return out;
}

struct Section {
  const std::vector<uint8_t>* bytes;
  uint32_t count;  // what the header says of it: records, or bytes
};

// The header (each section's offset and count), the sections each aligned to 4 bytes, and the checksum trailer.
std::vector<uint8_t> AssembleFile(uint32_t version, const Section (&sections)[8]) {
  std::vector<uint8_t> file(rf::kHeaderSize, 0);
  Put32(file.data(), rf::kMagic);
  Put32(file.data() + 4, version);
  for (int s = 0; s < 8; ++s) {
    while (file.size() % 4) file.push_back(0);
    // The offset is taken after padding, so it is the section's true start. Section 0 has its
    // offset at byte 8 and its count at 12, section 7 at 64 and 68.
    Put32(file.data() + 8 + 8 * s, uint32_t(file.size()));
    Put32(file.data() + 12 + 8 * s, sections[s].count);
    file.insert(file.end(), sections[s].bytes->begin(), sections[s].bytes->end());
  }
  // The trailer follows the payload directly, without alignment: tag, trailer size, then the
  // checksum that Reseal fills in.
  file.resize(file.size() + kChecksumTrailerSize);
  Put32(file.data() + file.size() - kChecksumTrailerSize, kChecksumTag);
  Put32(file.data() + file.size() - kChecksumTrailerSize + 4, kChecksumTrailerSize);
  Reseal(file);
  return file;
}

}  // namespace

std::vector<uint8_t> RecordFileWriter::Write(uint32_t version) const {
  if (version != rf::kPlainVersion && version != rf::kScrambledVersion) throw WriteError("version is 1 or 2");
  const Layout layout = MakeLayout(types_);
  const SchemaSections schema = WriteSchema(layout, version);
  const ObjectOrder objects = OrderObjects(objects_, layout);
  const ObjectSections data = WriteObjects(layout, objects, version);
  // The order is part of the format: each section's place in the header follows from its position
  // here.
  const Section sections[8] = {
      {&schema.types, uint32_t(layout.types.size())},   {&schema.bases, uint32_t(schema.bases.size() / 4)},
      {&schema.fields, uint32_t(schema.fields.size() / 8)}, {&schema.strings, uint32_t(schema.strings.size())},
      {&data.entries, uint32_t(objects.order.size())},  {&data.datas, data.data_count},
      {&data.runs, data.run_count},                     {&data.payload, uint32_t(data.payload.size())}};
  return AssembleFile(version, sections);
}

void Reseal(std::vector<uint8_t>& file) {
  if (file.size() < kChecksumTrailerSize) return;
  const size_t body = file.size() - kChecksumTrailerSize;
  // The checksum covers everything before the trailer and lies 8 bytes into it, so this has to run
  // again after any change to the body.
  Put32(file.data() + body + 8, DataChecksum(file.data(), body));
}

}  // namespace ozu::records
