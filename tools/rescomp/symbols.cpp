/*
 * Resolves the names and numbers of resource scripts to values. A name is looked up in a fixed
 * built-in table first, then among the ids held by the lexer's ScriptSymbols. ParseId can add to
 * those ids as it reads, while ParseNumber and ParseStyle only look names up, so a definition has
 * to be read before its first use. Lexers given the same ScriptSymbols share their ids.
 */
#include "symbols.h"

#include <map>

namespace rescomp {
namespace {

// Built on the first call and shared afterwards. Names match by exact case, unlike the keywords
// taken with AcceptWord. Two names may share a value, as WS_GROUP and WS_MINIMIZEBOX do, because
// Windows reads the bit according to the kind of window. The 64-bit type keeps WS_POPUP positive
// while IDC_STATIC can be -1.
const std::map<std::string, int64_t>& Table() {
  // clang-format off
  static const std::map<std::string, int64_t> table = {
      // Window styles.
      {"WS_OVERLAPPED", 0}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000}, {"WS_MINIMIZE", 0x20000000},
      {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000}, {"WS_CLIPSIBLINGS", 0x04000000},
      {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000}, {"WS_CAPTION", 0x00C00000},
      {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000}, {"WS_VSCROLL", 0x00200000},
      {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000}, {"WS_THICKFRAME", 0x00040000},
      {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000}, {"WS_MINIMIZEBOX", 0x00020000},
      {"WS_MAXIMIZEBOX", 0x00010000},
      {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_NOPARENTNOTIFY", 0x4}, {"WS_EX_TOPMOST", 0x8},
      {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_TOOLWINDOW", 0x80}, {"WS_EX_WINDOWEDGE", 0x100},
      {"WS_EX_CLIENTEDGE", 0x200}, {"WS_EX_CONTEXTHELP", 0x400}, {"WS_EX_CONTROLPARENT", 0x10000},
      {"WS_EX_STATICEDGE", 0x20000}, {"WS_EX_APPWINDOW", 0x40000},
      // Dialog styles.
      {"DS_ABSALIGN", 0x1}, {"DS_SYSMODAL", 0x2}, {"DS_3DLOOK", 0x4}, {"DS_FIXEDSYS", 0x8},
      {"DS_NOFAILCREATE", 0x10}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40}, {"DS_MODALFRAME", 0x80},
      {"DS_NOIDLEMSG", 0x100}, {"DS_SETFOREGROUND", 0x200}, {"DS_CONTROL", 0x400}, {"DS_CENTER", 0x800},
      {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x48},
      // Buttons.
      {"BS_PUSHBUTTON", 0x0}, {"BS_DEFPUSHBUTTON", 0x1}, {"BS_CHECKBOX", 0x2}, {"BS_AUTOCHECKBOX", 0x3},
      {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5}, {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", 0x7},
      {"BS_AUTORADIOBUTTON", 0x9}, {"BS_OWNERDRAW", 0xB}, {"BS_LEFTTEXT", 0x20}, {"BS_ICON", 0x40},
      {"BS_BITMAP", 0x80}, {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200}, {"BS_CENTER", 0x300}, {"BS_TOP", 0x400},
      {"BS_BOTTOM", 0x800}, {"BS_VCENTER", 0xC00}, {"BS_PUSHLIKE", 0x1000}, {"BS_MULTILINE", 0x2000},
      {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
      // Statics.
      {"SS_LEFT", 0x0}, {"SS_CENTER", 0x1}, {"SS_RIGHT", 0x2}, {"SS_ICON", 0x3}, {"SS_BLACKRECT", 0x4},
      {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6}, {"SS_BLACKFRAME", 0x7}, {"SS_GRAYFRAME", 0x8},
      {"SS_WHITEFRAME", 0x9}, {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_OWNERDRAW", 0xD},
      {"SS_BITMAP", 0xE}, {"SS_ETCHEDHORZ", 0x10}, {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12},
      {"SS_REALSIZECONTROL", 0x40}, {"SS_NOPREFIX", 0x80}, {"SS_NOTIFY", 0x100}, {"SS_CENTERIMAGE", 0x200},
      {"SS_RIGHTJUST", 0x400}, {"SS_REALSIZEIMAGE", 0x800}, {"SS_SUNKEN", 0x1000}, {"SS_ENDELLIPSIS", 0x4000},
      // Edits.
      {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", 0x4}, {"ES_UPPERCASE", 0x8},
      {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
      {"ES_NOHIDESEL", 0x100}, {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000}, {"ES_NUMBER", 0x2000},
      // List and combo boxes.
      {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2}, {"LBS_HASSTRINGS", 0x40}, {"LBS_NOINTEGRALHEIGHT", 0x100},
      {"CBS_SIMPLE", 0x1}, {"CBS_DROPDOWN", 0x2}, {"CBS_DROPDOWNLIST", 0x3}, {"CBS_SORT", 0x100},
      {"CBS_HASSTRINGS", 0x200},
      // Trackbars, up-down arrows, progress bars, tabs and tips.
      {"TBS_AUTOTICKS", 0x1}, {"TBS_VERT", 0x2}, {"TBS_HORZ", 0x0}, {"TBS_TOP", 0x4}, {"TBS_BOTTOM", 0x0},
      {"TBS_BOTH", 0x8}, {"TBS_NOTICKS", 0x10},
      {"UDS_WRAP", 0x1}, {"UDS_SETBUDDYINT", 0x2}, {"UDS_ALIGNRIGHT", 0x4}, {"UDS_ALIGNLEFT", 0x8},
      {"UDS_AUTOBUDDY", 0x10}, {"UDS_ARROWKEYS", 0x20}, {"UDS_HORZ", 0x40}, {"UDS_NOTHOUSANDS", 0x80},
      {"PBS_SMOOTH", 0x1}, {"PBS_VERTICAL", 0x4}, {"TCS_BUTTONS", 0x100}, {"TCS_FOCUSNEVER", 0x8000},
      {"TTS_ALWAYSTIP", 0x1}, {"TTS_NOPREFIX", 0x2},
      // Ids.
      {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6}, {"IDNO", 7},
      {"IDCLOSE", 8}, {"IDHELP", 9}, {"IDC_STATIC", -1},
  };
  // clang-format on
  return table;
}

// Symbolic ids are 16-bit words, as string, resource, control and menu ids are.
constexpr int64_t kLargestId = 0xFFFF;

// Leaves *value untouched when the name is unknown.
bool LookUpBuiltIn(const std::string& name, int64_t* value) {
  auto it = Table().find(name);
  if (it == Table().end()) return false;
  *value = it->second;
  return true;
}

}  // namespace

// Refusing built-in names keeps a script from giving IDOK a second meaning that lookups, which try
// the table first, would never return.
void ScriptSymbols::Define(const Lexer& lexer, const std::string& name, int64_t value) {
  int64_t known;
  if (LookUpBuiltIn(name, &known)) lexer.Fail(name + " is a built-in name");
  if (value < 0 || value > kLargestId) lexer.Fail("id of " + name + " out of range");
  // emplace does not overwrite, so for a known name `it` shows the earlier number. After "IDM_OPEN
  // = 100", a second "= 100" changes nothing and "= 101" fails, naming 100. Only new names reach
  // m_definitions, which keeps the order of definition that the map, sorted by name, loses.
  auto [it, added] = m_values.emplace(name, value);
  if (added)
    m_definitions.emplace_back(name, value);
  else if (it->second != value)
    lexer.Fail(name + " is defined as " + std::to_string(it->second) + " already");
}

bool ScriptSymbols::Find(const std::string& name, int64_t* value) const {
  auto it = m_values.find(name);
  if (it == m_values.end()) return false;
  *value = it->second;
  return true;
}

bool LookUpSymbol(const Lexer& lexer, const std::string& name, int64_t* value) {
  // A lexer without symbols knows the built-in names only; the null test has to come before Find.
  return LookUpBuiltIn(name, value) || (lexer.symbols() && lexer.symbols()->Find(name, value));
}

// Reads a value without ever defining one: an '=' after the name is left for the caller.
int64_t ParseNumber(Lexer& lexer) {
  if (lexer.Peek().kind == Token::Word) {
    const std::string name = lexer.Peek().text;
    int64_t value;
    // The name is only peeked at until it is resolved, so that Fail reports the line the name
    // stands on.
    if (!LookUpSymbol(lexer, name, &value)) lexer.Fail("unknown name " + name);
    lexer.Next();
    return value;
  }
  return lexer.ExpectNumber();
}

// The 0..0xFFFF limit applies to definitions only. Plain numbers and built-in names come back as
// they are, so IDC_STATIC gives -1.
int64_t ParseId(Lexer& lexer) {
  if (lexer.Peek().kind != Token::Word) return lexer.ExpectNumber();
  const std::string name = lexer.Next().text;
  int64_t value;
  // The name had to be consumed first to bring the '=' under the cursor.
  if (lexer.AcceptPunct('=')) {
    if (!lexer.symbols()) lexer.Fail("no ids can be defined here");
    value = lexer.ExpectNumber();
    lexer.symbols()->Define(lexer, name, value);
  } else if (!LookUpSymbol(lexer, name, &value)) {
    lexer.Fail("unknown name " + name);
  }
  return value;
}

// Consumes nothing, so the caller can still read the word as a name. "IDR_MENU = 200" gives true,
// and so does IDR_MENU alone once defined, but IDOK alone gives false although ParseId could read
// it. "IDOK = 5" also gives true, and ParseId then reports the built-in name.
bool IsIdAhead(const Lexer& lexer) {
  const Token& next = lexer.Peek();
  if (next.kind == Token::Number) return true;
  if (next.kind != Token::Word) return false;
  // Only the scripts' own names: a built-in name stays a resource's name.
  const Token& after = lexer.PeekAfter();
  int64_t value;
  return (after.kind == Token::Punct && after.text == "=") ||
         (lexer.symbols() && lexer.symbols()->Find(next.text, &value));
}

// NOT covers only the one value after it. "WS_BORDER | NOT WS_VISIBLE" gives set 0x00800000 and
// cleared 0x10000000; applied to a default of 0x50000000 that makes 0x40800000. Apply clears
// before it sets, so a bit named both ways ends up set.
StyleExpr ParseStyle(Lexer& lexer) {
  StyleExpr e;
  do {
    const bool remove = lexer.AcceptWord("NOT");
    const uint32_t value = static_cast<uint32_t>(ParseNumber(lexer));
    if (remove)
      e.cleared |= value;
    else
      e.set |= value;
  } while (lexer.AcceptPunct('|'));
  return e;
}

}  // namespace rescomp
