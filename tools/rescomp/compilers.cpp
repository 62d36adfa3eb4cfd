/*
 * Maps each resource keyword to its type number and compile function, and holds the function
 * shared by the kinds that are copied from a file unchanged.
 */
#include "compilers.h"

#include <fstream>
#include <iterator>

namespace rescomp {

Bytes ReadFileResource(Lexer& lexer, const std::string& scriptDir) {
  const std::string name = lexer.ExpectText();
  // A leading '/' marks an absolute path, which is used as it stands.
  const std::string path = (!name.empty() && name[0] == '/') ? name : scriptDir + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) lexer.Fail("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<TypeCompiler>& TypeCompilers() {
  static const std::vector<TypeCompiler> compilers = {
      {"CURSOR", 1, ReadFileResource},  {"BITMAP", 2, ReadFileResource}, {"ICON", 3, ReadFileResource},
      {"RCDATA", 10, ReadFileResource}, {"MENU", 4, CompileMenu},        {"DIALOG", 5, CompileDialog},
      {"DIALOGEX", 5, CompileDialogEx},
  };
  return compilers;
}

}  // namespace rescomp
