/*
 * Turns TOML text into type and object definitions and hands them to a RecordFileWriter.
 * ReadSourceFile loads the bytes, ReadSourceText parses them, and ReadTable walks the type entries
 * and then the object entries, with ToValue copying values into the writer's own Value tree. The
 * checks here concern the shape of a source; whether the types, fields and objects it names exist
 * is left to the writer, so one source may name things that another defines. Failures are thrown
 * as WriteError, and entries added before the throw stay in the writer.
 */
#include "record_source.h"

#include <toml++/toml.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace ozu::records {

namespace {

// Recurses through lists and tables, so a node of any depth becomes one Value tree. Whole numbers
// and fractions stay apart: 2 becomes an Int and 2.0 a Float, and the writer refuses a Float for
// an integer field.
Value ToValue(const toml::node& node) {
  if (auto* v = node.as_boolean()) return Value::Bool(v->get());
  if (auto* v = node.as_integer()) return Value::Int(v->get());
  if (auto* v = node.as_floating_point()) return Value::Float(v->get());
  if (auto* v = node.as_string()) return Value::String(v->get());
  if (auto* a = node.as_array()) {
    Value list = Value::List();
    for (const toml::node& item : *a) list.list.push_back(ToValue(item));
    return list;
  }
  if (auto* t = node.as_table()) {
    Value table = Value::Table();
    for (const auto& [key, item] : *t) table.table.emplace_back(std::string(key.str()), ToValue(item));
    return table;
  }
  throw WriteError("dates and times are not record values");
}

// `where` is the start of the error message and names the file and entry. When the key is not
// required and is missing, the result is empty, which ReadTable takes as the default kind.
std::string Text(const toml::table& t, const char* key, const std::string& where, bool required = true) {
  if (auto v = t[key].value<std::string>()) return *v;
  if (required) throw WriteError(where + ": '" + key + "' (a text) is missing");
  return {};
}

// A missing key gives an empty list, as a type need not have bases, fields or enumerators; one
// entry that is not a text refuses the whole list.
std::vector<std::string> Texts(const toml::table& t, const char* key, const std::string& where) {
  std::vector<std::string> out;
  const toml::node* node = t.get(key);
  if (!node) return out;
  const toml::array* a = node->as_array();
  if (!a) throw WriteError(where + ": '" + key + "' is a list of texts");
  for (const toml::node& item : *a) {
    auto s = item.value<std::string>();
    if (!s) throw WriteError(where + ": '" + key + "' is a list of texts");
    out.push_back(*s);
  }
  return out;
}

std::string Trim(std::string s) {
  size_t a = s.find_first_not_of(" \t");
  size_t b = s.find_last_not_of(" \t");
  // For a text of blanks only, both searches give npos, so the length must not be worked out from
  // them.
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// "name: type", "name: type[]", "name: &type" (reference inside the object), "name: *type" (another object).
FieldDef ParseField(const std::string& text, const std::string& where) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) throw WriteError(where + ": field '" + text + "' is not 'name: type'");
  FieldDef field;
  field.name = Trim(text.substr(0, colon));
  std::string type = Trim(text.substr(colon + 1));
  // The suffix goes before the prefix, so both can be given: "parts: &Part[]" becomes the name
  // parts, array set, a local reference, and the type Part.
  if (type.size() > 2 && type.compare(type.size() - 2, 2, "[]") == 0) {
    field.array = true;
    type = Trim(type.substr(0, type.size() - 2));
  }
  if (!type.empty() && type[0] == '&') {
    field.holding = Holding::kLocalRef;
    type = Trim(type.substr(1));
  } else if (!type.empty() && type[0] == '*') {
    field.holding = Holding::kObjectRef;
    type = Trim(type.substr(1));
  }
  if (field.name.empty() || type.empty()) throw WriteError(where + ": field '" + text + "' is not 'name: type'");
  field.type = type;
  return field;
}

// An id record is a stage's script: it comes only from its stage_NN.txt, which the build checks as the game reads
// it, so that no script reaches the file unchecked or a stage gets two.
void RefuseStageScript(const std::string& type, const std::string& where) {
  if (type == "IdRecord")
    throw WriteError(where +
                     ": an IdRecord is a stage script; write it as data/stages/stage_NN.txt, where the "
                     "build checks it");
}

void ReadTable(const toml::table& root, const std::string& origin, RecordFileWriter& writer) {
  // Refuses a misspelt top-level entry, which would otherwise be dropped in silence.
  for (const auto& [key, node] : root)
    if (key.str() != "type" && key.str() != "object")
      throw WriteError(origin + ": unknown entry '" + std::string(key.str()) + "'");
  if (const toml::array* types = root["type"].as_array()) {
    for (const toml::node& node : *types) {
      const toml::table* t = node.as_table();
      if (!t) throw WriteError(origin + ": [[type]] entries are tables");
      TypeDef def;
      def.name = Text(*t, "name", origin + ": a type");
      std::string where = origin + ": type '" + def.name + "'";
      std::string kind = Text(*t, "kind", where, false);
      if (kind.empty() || kind == "struct")
        def.kind = TypeKind::kStruct;
      else if (kind == "enum")
        def.kind = TypeKind::kEnum;
      else if (kind == "flags")
        def.kind = TypeKind::kFlags;
      else
        throw WriteError(where + ": kind is struct, enum or flags");
      def.bases = Texts(*t, "bases", where);
      for (const std::string& f : Texts(*t, "fields", where)) def.fields.push_back(ParseField(f, where));
      def.enumerators = Texts(*t, "enumerators", where);
      writer.AddType(std::move(def));
    }
  }
  if (const toml::array* objects = root["object"].as_array()) {
    for (const toml::node& node : *objects) {
      const toml::table* t = node.as_table();
      if (!t) throw WriteError(origin + ": [[object]] entries are tables");
      ObjectDef def;
      def.name = Text(*t, "name", origin + ": an object");
      std::string where = origin + ": object '" + def.name + "'";
      def.type = Text(*t, "type", where);
      RefuseStageScript(def.type, where);
      if (auto key = (*t)["key"].value<int64_t>()) {
        // The writer takes key 0 as no key given and uses a hash of the name, so 0 cannot be asked
        // for; the upper bound keeps the cast to 32 bits exact.
        if (*key <= 0 || *key > 0xFFFFFFFFll) throw WriteError(where + ": key is 1 to 0xFFFFFFFF");
        def.key = uint32_t(*key);
      }
      def.has_data = (*t)["data"].value_or(true);
      // Without a value the object gets an empty table, which the writer encodes as a structure
      // with every field left out.
      if (const toml::node* value = t->get("value"))
        def.value = ToValue(*value);
      else
        def.value = Value::Table();
      if (const toml::table* labels = (*t)["labels"].as_table()) {
        for (const auto& [label, label_node] : *labels) {
          const toml::table* lt = label_node.as_table();
          if (!lt) throw WriteError(where + ": labels are tables");
          std::string type = Text(*lt, "type", where + ", label '" + std::string(label.str()) + "'");
          RefuseStageScript(type, where + ", label '" + std::string(label.str()) + "'");
          // The label's whole table is its value, the "type" entry included; EncodeStruct in the
          // writer accepts that name beside the fields.
          def.labels[std::string(label.str())] = {type, ToValue(*lt)};
        }
      }
      writer.AddObject(std::move(def));
    }
  }
}

}  // namespace

void ReadSourceText(const std::string& text, const std::string& origin, RecordFileWriter& writer) {
  toml::table root;
  try {
    root = toml::parse(text, origin);
  } catch (const toml::parse_error& e) {
    // The parser's own exception becomes a WriteError with file and line, the one error type the
    // tool's main catches.
    std::ostringstream out;
    out << origin << ":" << e.source().begin.line << ": " << e.description();
    throw WriteError(out.str());
  }
  ReadTable(root, origin, writer);
}

std::string ReadSourceBytes(const std::filesystem::path& path) {
  // A folder or a device in a source's place would read as empty, or end the tool on a stream's failure.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    throw WriteError(path.string() + ": cannot be read (" +
                     (error ? error.message() : std::string("not a regular file")) + ")");
  try {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // An empty file gives an empty text; a stream that did not open or went bad falls through to
      // the throw below.
      if (!in.bad()) return bytes;
    }
  } catch (const std::ios_base::failure&) {  // a read error (EIO) is thrown from the stream's buffer
  }
  throw WriteError(path.string() + ": cannot be read (" + std::strerror(errno) + ")");
}

void ReadSourceFile(const std::filesystem::path& path, RecordFileWriter& writer) {
  ReadSourceText(ReadSourceBytes(path), path.string(), writer);
}

}  // namespace ozu::records
