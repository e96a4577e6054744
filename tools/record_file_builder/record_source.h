// The readable sources of the named record data file (TOML, described in data/records/README.md): type schemas
// and objects, read into a RecordFileWriter.
#pragma once

#include <filesystem>
#include <string>

#include "record_writer.h"

namespace ozu::records {

// The whole of a source file (a record source or a stage script). Throws WriteError naming it, with the reason,
// when it is not a regular file or cannot be read.
std::string ReadSourceBytes(const std::filesystem::path& path);

// Reads one source file: its [[type]] and [[object]] entries are added to the writer. Throws WriteError naming
// the file on a syntax or structure error.
void ReadSourceFile(const std::filesystem::path& path, RecordFileWriter& writer);
// The same from text (`origin` names it in errors).
void ReadSourceText(const std::string& text, const std::string& origin, RecordFileWriter& writer);

}  // namespace ozu::records
