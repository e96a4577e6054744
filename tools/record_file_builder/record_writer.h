// Writer of the named record data file: a schema (types by name, with their bases, fields and enumerators), a set
// of named objects with their values, and the binary file in version 1 (plain) or 2 (scrambled byte areas).
// Host code only; the format's constants come from the game's own format header so the two always agree.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ozu::records {

// An authoring error (unknown type, field, enumerator or object, or a value that does not fit its type).
struct WriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A value as authored: a number, a flag, a text, a list or a table (name/value pairs in order).
struct Value {
  enum Kind { kNone, kBool, kInt, kFloat, kString, kList, kTable } kind = kNone;
  bool b = false;
  int64_t i = 0;
  double f = 0;
  std::string s;
  std::vector<Value> list;
  std::vector<std::pair<std::string, Value>> table;

  static Value Bool(bool v) { Value x; x.kind = kBool; x.b = v; return x; }
  static Value Int(int64_t v) { Value x; x.kind = kInt; x.i = v; return x; }
  static Value Float(double v) { Value x; x.kind = kFloat; x.f = v; return x; }
  static Value String(std::string v) { Value x; x.kind = kString; x.s = std::move(v); return x; }
  static Value List(std::vector<Value> v = {}) { Value x; x.kind = kList; x.list = std::move(v); return x; }
  static Value Table(std::vector<std::pair<std::string, Value>> v = {}) {
    Value x; x.kind = kTable; x.table = std::move(v); return x;
  }
  const Value* Find(const std::string& name) const;
};

// Kind of a schema type.
enum class TypeKind : uint16_t { kBasic = 0, kEnum = 1, kFlags = 2, kStruct = 3 };

// How a field holds its type: by value, as a reference to a value inside the same object, or as a handle of
// another object of the file.
enum class Holding { kValue, kLocalRef, kObjectRef };

struct FieldDef {
  std::string name;
  std::string type;
  Holding holding = Holding::kValue;
  bool array = false;
};

struct TypeDef {
  std::string name;
  TypeKind kind = TypeKind::kStruct;
  std::vector<std::string> bases;        // structures
  std::vector<FieldDef> fields;          // structures
  std::vector<std::string> enumerators;  // enumerations and flag sets
};

struct ObjectDef {
  std::string name;     // objects name each other by this name
  uint32_t key = 0;     // 0: derived from the name
  std::string type;
  bool has_data = true;
  Value value;
  std::map<std::string, std::pair<std::string, Value>> labels;  // shared values: label -> (type, value)
};

// Sets the checksum of a written file's trailer anew over the bytes before it (a test that damages a file on
// purpose reseals it, so the load's later checks see the damage).
void Reseal(std::vector<uint8_t>& file);

// The key an object gets from its name when none is given: FNV-1a over the name (never 0).
uint32_t KeyOfName(const std::string& name);

class RecordFileWriter {
 public:
  RecordFileWriter();
  // The 13 basic types are always known ("bool", "int8", ..., "string", "id32").
  void AddType(TypeDef type);
  void AddObject(ObjectDef object);
  // The whole file, its checksum trailer last; throws WriteError naming the object and field of a fault.
  std::vector<uint8_t> Write(uint32_t version) const;

  const std::vector<TypeDef>& types() const { return types_; }
  const std::vector<ObjectDef>& objects() const { return objects_; }

 private:
  std::vector<TypeDef> types_;
  std::vector<ObjectDef> objects_;
};

}  // namespace ozu::records
