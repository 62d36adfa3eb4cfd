// Names a resource script may use for numbers: window, dialog and control
// styles, dialog result ids and menu item options. Expressions join them
// with '|'; "NOT x" removes x from a control's default style.
//
// The scripts of a deliverable also name their own ids: "NAME = number",
// written where an id is given (a string, a resource, a control, a menu
// item), defines NAME; the name alone then stands for the number in any
// later place of the deliverable's scripts. The definitions become the
// generated header of symbolic ids that the code includes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lexer.h"

namespace rescomp {

struct StyleExpr {
  uint32_t set = 0;
  uint32_t cleared = 0;
  uint32_t Apply(uint32_t defaults) const { return (defaults & ~cleared) | set; }
};

// The ids the scripts of one deliverable define, in the order defined.
class ScriptSymbols {
 public:
  using Definition = std::pair<std::string, int64_t>;

  // A name is defined once (stating it again with the same number is
  // allowed); built-in names and numbers outside 0..0xFFFF are refused.
  void Define(const Lexer& lexer, const std::string& name, int64_t value);
  bool Find(const std::string& name, int64_t* value) const;
  const std::vector<Definition>& GetDefinitions() const { return m_definitions; }

 private:
  std::map<std::string, int64_t> m_values;
  std::vector<Definition> m_definitions;
};

StyleExpr ParseStyle(Lexer& lexer);
// A number or a known name (IDOK, IDC_STATIC, an id the scripts defined).
int64_t ParseNumber(Lexer& lexer);
// An id where one is given: a number, a known name, or "NAME = number".
int64_t ParseId(Lexer& lexer);
// Whether ParseId reads what follows, where a resource may also be named
// by a word or a text: a number, or a name the scripts define here or
// defined before.
bool IsIdAhead(const Lexer& lexer);
// A built-in name or one the lexer's scripts defined.
bool LookUpSymbol(const Lexer& lexer, const std::string& name, int64_t* value);

}  // namespace rescomp
