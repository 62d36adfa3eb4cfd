// MENU statements compiled to binary menu templates:
//
//   IDR_MENU = 200 MENU
//   {
//     POPUP "&File"
//     {
//       MENUITEM "&Open", IDM_OPEN = 100
//       MENUITEM SEPARATOR
//       MENUITEM "E&xit", IDM_EXIT = 101, GRAYED
//     }
//   }
#include "binary_writer.h"
#include "compilers.h"
#include "symbols.h"

namespace rescomp {
namespace {

// Bits of an item's flags word: kPopup says that a nested level follows the text, kEnd marks the
// last item of a level.
constexpr uint32_t kPopup = 0x10, kEnd = 0x80;

// Each option needs its own comma, and none at all gives 0. The bits are joined, so ", GRAYED,
// CHECKED" returns 0x1 | 0x8 = 0x9.
uint32_t ReadOptions(Lexer& lexer) {
  uint32_t flags = 0;
  while (lexer.AcceptPunct(',')) {
    if (lexer.AcceptWord("GRAYED"))
      flags |= 0x1;
    else if (lexer.AcceptWord("INACTIVE"))
      flags |= 0x2;
    else if (lexer.AcceptWord("CHECKED"))
      flags |= 0x8;
    else if (lexer.AcceptWord("MENUBARBREAK"))
      flags |= 0x20;
    else if (lexer.AcceptWord("MENUBREAK"))
      flags |= 0x40;
    else if (lexer.AcceptWord("HELP"))
      flags |= 0x4000;
    else
      lexer.Fail("unknown menu item option");
  }
  return flags;
}

void ReadLevel(Lexer& lexer, BinaryWriter& w) {
  if (!lexer.AcceptPunct('{') && !lexer.AcceptWord("BEGIN")) lexer.Fail("expected '{'");
  // Items are written once the next one shows whether they are the last.
  struct Pending {
    Bytes bytes;
    size_t flagsAt;
  };
  std::vector<Pending> items;
  while (!lexer.AcceptPunct('}') && !lexer.AcceptWord("END")) {
    BinaryWriter item;
    if (lexer.AcceptWord("POPUP")) {
      // The script gives the text before the options, but the template wants the flags first, so
      // the text is held back.
      const std::string text = lexer.ExpectText();
      item.Word(kPopup | ReadOptions(lexer));
      item.Text(text);
      // The nested level goes into the popup's own bytes. The popup and its children thus form one
      // item here, and an end mark set on this level lands on the popup's flags, not on its last
      // child.
      ReadLevel(lexer, item);
    } else if (lexer.AcceptWord("MENUITEM")) {
      if (lexer.AcceptWord("SEPARATOR")) {
        item.Word(0);
        item.Word(0);
        item.Word(0);
      } else {
        const std::string text = lexer.ExpectText();
        lexer.ExpectPunct(',');
        const uint32_t id = static_cast<uint32_t>(ParseId(lexer));
        item.Word(ReadOptions(lexer));
        item.Word(id);
        item.Text(text);
      }
    } else {
      lexer.Fail("expected POPUP or MENUITEM");
    }
    items.push_back({item.bytes(), 0});
  }
  if (items.empty()) lexer.Fail("empty menu");
  // Flags are the first word of every item, and this relies on the low byte being written first. A
  // last popup without options goes from 0x10 to 0x90.
  items.back().bytes[0] |= kEnd;
  for (const Pending& p : items) w.bytes().insert(w.bytes().end(), p.bytes.begin(), p.bytes.end());
}

}  // namespace

Bytes CompileMenu(Lexer& lexer, const std::string&) {
  BinaryWriter w;
  w.Word(0);  // version
  w.Word(0);  // header size
  ReadLevel(lexer, w);
  return w.bytes();
}

}  // namespace rescomp
