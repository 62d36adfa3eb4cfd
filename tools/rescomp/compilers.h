// Compilers for the resource kinds a script can hold after "<name> <KIND>".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lexer.h"

namespace rescomp {

using Bytes = std::vector<uint8_t>;

struct TypeCompiler {
  const char* keyword;  // e.g. "BITMAP"
  uint32_t typeId;      // the resource type it produces
  Bytes (*compile)(Lexer& lexer, const std::string& scriptDir);
};

const std::vector<TypeCompiler>& TypeCompilers();

// Binary dialog templates (classic and extended) and menu templates.
Bytes CompileDialog(Lexer& lexer, const std::string& scriptDir);
Bytes CompileDialogEx(Lexer& lexer, const std::string& scriptDir);
Bytes CompileMenu(Lexer& lexer, const std::string& scriptDir);

// The bytes of a file named relative to the script's folder.
Bytes ReadFileResource(Lexer& lexer, const std::string& scriptDir);

}  // namespace rescomp
