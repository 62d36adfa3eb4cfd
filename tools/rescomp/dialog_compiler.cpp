// DIALOG and DIALOGEX statements compiled to binary dialog templates:
//
//   IDD_FORM = 100 DIALOGEX x, y, cx, cy
//   STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
//   EXSTYLE ...   CAPTION "text"   FONT 8, "MS Sans Serif"[, weight, italic, charset]
//   CLASS "name"  MENU id
//   {
//     LTEXT "&Name:", IDC_STATIC, 7, 9, 40, 8
//     EDITTEXT IDC_NAME = 1001, 50, 7, 100, 12, ES_AUTOHSCROLL
//     AUTOCHECKBOX "&Remember", IDC_REMEMBER = 1002, 7, 25, 80, 10
//     CONTROL IDB_PICTURE, IDC_PICTURE = 1003, "Static", SS_BITMAP, 150, 30, 20, 20
//     DEFPUSHBUTTON "OK", IDOK, 90, 80, 50, 14
//   }
//
// Controls take the style of their keyword plus WS_CHILD | WS_VISIBLE;
// a style given after the size adds to it ("NOT x" takes x away).
#include <strings.h>

#include <vector>

#include "binary_writer.h"
#include "compilers.h"
#include "symbols.h"

namespace rescomp {
namespace {

// Win32 style bits that the compiler sets by itself, without the script naming them.
constexpr uint32_t kChild = 0x40000000, kVisible = 0x10000000, kTabStop = 0x00010000, kGroup = 0x00020000,
                   kBorder = 0x00800000, kCaption = 0x00C00000, kPopup = 0x80000000, kSysMenu = 0x00080000,
                   kSetFont = 0x40;

// One control as read from the script. An ordinal of -1 means that the matching string is written
// instead.
struct Item {
  uint32_t style = 0, exStyle = 0, helpId = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  int64_t id = 0;
  std::string className;
  int classOrdinal = -1;
  std::string title;
  int titleOrdinal = -1;
};

// When hasText is false the statement starts directly with the id, as EDITTEXT does.
struct Keyword {
  const char* word;
  const char* className;
  uint32_t defaults;
  bool hasText;
};

// The low bits pick the variant of the window class. DEFPUSHBUTTON, for example, ends up as
// 0x50010001 once ReadItem has added the child and visible bits.
const Keyword kKeywords[] = {
    {"LTEXT", "Static", 0x0 | kGroup, true},           {"RTEXT", "Static", 0x2 | kGroup, true},
    {"CTEXT", "Static", 0x1 | kGroup, true},           {"PUSHBUTTON", "Button", 0x0 | kTabStop, true},
    {"DEFPUSHBUTTON", "Button", 0x1 | kTabStop, true}, {"CHECKBOX", "Button", 0x2 | kTabStop, true},
    {"AUTOCHECKBOX", "Button", 0x3 | kTabStop, true},  {"RADIOBUTTON", "Button", 0x4, true},
    {"AUTORADIOBUTTON", "Button", 0x9, true},          {"STATE3", "Button", 0x5 | kTabStop, true},
    {"AUTO3STATE", "Button", 0x6 | kTabStop, true},    {"GROUPBOX", "Button", 0x7, true},
    {"EDITTEXT", "Edit", kBorder | kTabStop, false},   {"ICON", "Static", 0x3, true},
};

// Predefined classes are stored as numbers from 0x80 in the order of this list, so the order must
// not change: "Static" at index 2 gives 0x82. Other names give -1 and are written as text.
int ClassOrdinal(const std::string& name) {
  static const char* const names[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"};
  for (int i = 0; i < 6; ++i)
    if (strcasecmp(names[i], name.c_str()) == 0) return 0x80 + i;
  return -1;
}

// Text or a number naming a picture.
void ReadTitle(Lexer& lexer, Item* item) {
  if (lexer.Peek().kind == Token::Text)
    item->title = lexer.ExpectText();
  else
    item->titleOrdinal = static_cast<int>(ParseNumber(lexer));
}

// Reads one statement whose first word is already consumed. CONTROL names its class and style
// before the position; the other keywords take both from kKeywords. The two forms meet again at
// the coordinates.
Item ReadItem(Lexer& lexer, const std::string& word, bool extended) {
  Item item;
  if (strcasecmp(word.c_str(), "CONTROL") == 0) {
    ReadTitle(lexer, &item);
    lexer.ExpectPunct(',');
    item.id = ParseId(lexer);
    lexer.ExpectPunct(',');
    if (lexer.Peek().kind == Token::Text)
      item.className = lexer.ExpectText();
    else
      item.className = lexer.ExpectWord();
    lexer.ExpectPunct(',');
    // The script's style is applied on top of the child and visible bits, so NOT can still take
    // one of them away.
    item.style = ParseStyle(lexer).Apply(kChild | kVisible);
    lexer.ExpectPunct(',');
  } else {
    const Keyword* k = nullptr;
    for (const Keyword& candidate : kKeywords)
      if (strcasecmp(candidate.word, word.c_str()) == 0) k = &candidate;
    if (!k) lexer.Fail("unknown control " + word);
    item.className = k->className;
    item.style = k->defaults | kChild | kVisible;
    if (k->hasText) {
      ReadTitle(lexer, &item);
      lexer.ExpectPunct(',');
    }
    item.id = ParseId(lexer);
    lexer.ExpectPunct(',');
  }
  item.x = static_cast<int>(lexer.ExpectNumber());
  lexer.ExpectPunct(',');
  item.y = static_cast<int>(lexer.ExpectNumber());
  const bool icon = strcasecmp(word.c_str(), "ICON") == 0;
  if (!icon || lexer.Peek().kind == Token::Punct) {
    lexer.ExpectPunct(',');
    item.cx = static_cast<int>(lexer.ExpectNumber());
    lexer.ExpectPunct(',');
    item.cy = static_cast<int>(lexer.ExpectNumber());
  }
  // CONTROL has already given its style, so its first extra field is the extended style. For the
  // other keywords it is a style applied to the defaults: EDITTEXT with ES_AUTOHSCROLL goes from
  // 0x50810000 to 0x50810080.
  if (lexer.AcceptPunct(',')) {
    if (strcasecmp(word.c_str(), "CONTROL") == 0)
      item.exStyle = ParseStyle(lexer).Apply(0);
    else
      item.style = ParseStyle(lexer).Apply(item.style);
    if (lexer.AcceptPunct(',')) item.exStyle = ParseStyle(lexer).Apply(0);
    if (extended && lexer.AcceptPunct(',')) item.helpId = static_cast<uint32_t>(lexer.ExpectNumber());
  }
  // Looked up after both branches, so CONTROL with "button" gets the same number as a PUSHBUTTON.
  item.classOrdinal = ClassOrdinal(item.className);
  return item;
}

// Parses the whole statement before writing anything, because the header holds the number of
// controls and the style bits that depend on later clauses. The clauses between the size and the
// opening brace may come in any order.
Bytes Compile(Lexer& lexer, bool extended) {
  const int x = static_cast<int>(lexer.ExpectNumber());
  lexer.ExpectPunct(',');
  const int y = static_cast<int>(lexer.ExpectNumber());
  lexer.ExpectPunct(',');
  const int cx = static_cast<int>(lexer.ExpectNumber());
  lexer.ExpectPunct(',');
  const int cy = static_cast<int>(lexer.ExpectNumber());
  uint32_t helpId = 0;
  if (extended && lexer.AcceptPunct(',')) helpId = static_cast<uint32_t>(lexer.ExpectNumber());

  // These defaults hold only until a STYLE clause, which replaces them completely.
  uint32_t style = kPopup | kBorder | kSysMenu, exStyle = 0;
  bool styleGiven = false;
  std::string caption, className, face;
  int menuOrdinal = -1;
  std::string menuName;
  bool font = false;
  int pointSize = 8, weight = 400, italic = 0, charset = 1;
  for (;;) {
    if (lexer.AcceptWord("STYLE")) {
      style = ParseStyle(lexer).Apply(0);
      styleGiven = true;
    } else if (lexer.AcceptWord("EXSTYLE")) {
      exStyle = ParseStyle(lexer).Apply(0);
    } else if (lexer.AcceptWord("CAPTION")) {
      caption = lexer.ExpectText();
      // Without a STYLE so far, the title bar bits join the defaults, giving 0x80C80000. A STYLE
      // that follows replaces them too.
      if (!styleGiven) style |= kCaption;
    } else if (lexer.AcceptWord("CLASS")) {
      className = lexer.ExpectText();
    } else if (lexer.AcceptWord("MENU")) {
      if (IsIdAhead(lexer))
        menuOrdinal = static_cast<int>(ParseId(lexer));
      else
        menuName = lexer.Peek().kind == Token::Text ? lexer.ExpectText() : lexer.ExpectWord();
    } else if (lexer.AcceptWord("FONT")) {
      // Weight, italic and charset may be left out and then keep 400, 0 and 1. The classic form
      // accepts them too but does not write them.
      font = true;
      pointSize = static_cast<int>(lexer.ExpectNumber());
      lexer.ExpectPunct(',');
      face = lexer.ExpectText();
      if (lexer.AcceptPunct(',')) {
        weight = static_cast<int>(lexer.ExpectNumber());
        if (lexer.AcceptPunct(',')) italic = static_cast<int>(lexer.ExpectNumber());
        if (lexer.AcceptPunct(',')) charset = static_cast<int>(lexer.ExpectNumber());
      }
    } else {
      break;
    }
  }
  // Set after the loop because a STYLE clause following FONT would wipe the bit. It tells the
  // reader of the template that the font fields follow the caption, so it must agree with the test
  // that writes them.
  if (font) style |= kSetFont;
  if (!lexer.AcceptPunct('{') && !lexer.AcceptWord("BEGIN")) lexer.Fail("expected '{'");
  std::vector<Item> items;
  while (!lexer.AcceptPunct('}') && !lexer.AcceptWord("END"))
    items.push_back(ReadItem(lexer, lexer.ExpectWord(), extended));

  BinaryWriter w;
  if (extended) {
    // The words 1 and 0xFFFF mark the extended template; a classic one starts directly with its
    // style. The two forms also store style and extended style in opposite order, here and in each
    // control.
    w.Word(1);
    w.Word(0xFFFF);
    w.Dword(helpId);
    w.Dword(exStyle);
    w.Dword(style);
  } else {
    w.Dword(style);
    w.Dword(exStyle);
  }
  w.Word(static_cast<uint32_t>(items.size()));
  // Word keeps the low 16 bits, so a coordinate of -1 is stored as 0xFFFF.
  w.Word(x), w.Word(y), w.Word(cx), w.Word(cy);
  // A single zero word stands for no menu, and likewise for no class of its own below.
  if (menuOrdinal >= 0 || !menuName.empty())
    w.NameOrOrdinal(menuName, menuOrdinal);
  else
    w.Word(0);
  if (!className.empty())
    w.Text(className);
  else
    w.Word(0);
  w.Text(caption);
  if (font) {
    w.Word(static_cast<uint32_t>(pointSize));
    if (extended) {
      w.Word(static_cast<uint32_t>(weight));
      w.Byte(static_cast<uint32_t>(italic));
      w.Byte(static_cast<uint32_t>(charset));
    }
    w.Text(face);
  }
  for (const Item& item : items) {
    // Every control must start on a multiple of four bytes, while the texts before it vary in
    // length. A classic header with no menu, class or font and the caption "A" takes 26 bytes, so
    // two zero bytes follow. Nothing is padded after the last control.
    w.AlignDword();
    if (extended) {
      w.Dword(item.helpId);
      w.Dword(item.exStyle);
      w.Dword(item.style);
    } else {
      w.Dword(item.style);
      w.Dword(item.exStyle);
    }
    w.Word(static_cast<uint32_t>(item.x)), w.Word(static_cast<uint32_t>(item.y));
    w.Word(static_cast<uint32_t>(item.cx)), w.Word(static_cast<uint32_t>(item.cy));
    // The id is 32 bits wide in the extended form and 16 in the classic one: -1 becomes 0xFFFFFFFF
    // or 0xFFFF.
    if (extended)
      w.Dword(static_cast<uint32_t>(item.id));
    else
      w.Word(static_cast<uint32_t>(item.id));
    w.NameOrOrdinal(item.className, item.classOrdinal);
    // A control without a title, such as EDITTEXT, still writes its empty string as one zero word,
    // which keeps the fields in step.
    w.NameOrOrdinal(item.title, item.titleOrdinal);
    w.Word(0);  // no creation data
  }
  return w.bytes();
}

}  // namespace

// The folder is unused, as a dialog reads no file here; the parameter is there to fit the function
// pointer in TypeCompiler.
Bytes CompileDialog(Lexer& lexer, const std::string&) { return Compile(lexer, false); }
Bytes CompileDialogEx(Lexer& lexer, const std::string&) { return Compile(lexer, true); }

}  // namespace rescomp
