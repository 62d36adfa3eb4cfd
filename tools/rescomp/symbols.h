// Names a resource script may use for numbers: window, dialog and control
// styles, dialog result ids and menu item options. Expressions join them
// with '|'; "NOT x" removes x from a control's default style.
#pragma once

#include <cstdint>

#include "lexer.h"

namespace rescomp {

struct StyleExpr {
  uint32_t set = 0;
  uint32_t cleared = 0;
  uint32_t Apply(uint32_t defaults) const { return (defaults & ~cleared) | set; }
};

StyleExpr ParseStyle(Lexer& lexer);
// A number or a known name (IDOK, IDC_STATIC...).
int64_t ParseNumber(Lexer& lexer);
bool LookUpSymbol(const std::string& name, int64_t* value);

}  // namespace rescomp
