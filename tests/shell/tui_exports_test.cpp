// The skinned-UI names each side of the binding offers: the program exports
// every entry point and every fallback, the build tree's library every name
// the binding looks up.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/library.h"
#include "ui/tui/tui_entry_points.h"

namespace {

// The names an ELF object defines in its dynamic symbol table.
std::set<std::string> DynamicExports(const std::string& path) {
  // A file that cannot be opened gives no bytes and so an empty set, which the caller's
  // ASSERT_FALSE on empty() turns into a failure.
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::set<std::string> names;
  if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) return names;
  Elf64_Ehdr header;
  // Headers and symbols are copied out with memcpy because their offsets in the byte buffer need
  // not be aligned for the structures.
  std::memcpy(&header, bytes.data(), sizeof header);
  auto section = [&](size_t index) {
    Elf64_Shdr s;
    std::memcpy(&s, bytes.data() + header.e_shoff + index * header.e_shentsize, sizeof s);
    return s;
  };
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    // For a dynamic symbol section, sh_link is the index of the string table that holds its names.
    const Elf64_Shdr strings = section(symbols.sh_link);
    // The bound asks for a whole entry, so a partial one at the end is not read.
    for (size_t offset = 0; offset + sizeof(Elf64_Sym) <= symbols.sh_size; offset += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, bytes.data() + symbols.sh_offset + offset, sizeof symbol);
      // Undefined symbols are imports from other libraries, and a zero st_name means no name;
      // neither counts as an export.
      if (symbol.st_shndx != SHN_UNDEF && symbol.st_name)
        names.insert(bytes.data() + strings.sh_offset + symbol.st_name);
    }
  }
  return names;
}

}  // namespace

TEST(TuiExports, TheProgramExportsEveryEntryPointAndEveryFallback) {
  const std::set<std::string> exported = DynamicExports(std::string(VR_BIN_DIR) + "/VistrelleRizurez");
  ASSERT_FALSE(exported.empty());
  size_t checked = 0;
// Expanded once per table row. The names are turned into text with #, so they must match the
// exported symbols exactly, and each row adds 2 to the count compared with TUI_ENTRY_COUNT below.
#define TUI_EXPECT_EXPORTED(index, result, name, libraryName, fallback, params, args) \
  EXPECT_TRUE(exported.count(#name)) << #name;                                        \
  EXPECT_TRUE(exported.count(#fallback)) << #fallback;                                \
  checked += 2;
  TUI_ENTRY_POINTS(TUI_EXPECT_EXPORTED)
#undef TUI_EXPECT_EXPORTED
  EXPECT_EQ(checked, 2u * TUI_ENTRY_COUNT);
}

// Unlike the test above, this one asks the loader for each name instead of reading the symbol
// table.
TEST(TuiExports, TheLibraryHasEveryNameTheBindingLooksUp) {
  const HMODULE library = TUIGetLibraryModule();
  ASSERT_NE(library, nullptr);
// libraryName is passed on as it is, not stringised: it is already the text to look up, and may
// differ from name.
#define TUI_EXPECT_FOUND(index, result, name, libraryName, fallback, params, args) \
  EXPECT_NE(GetProcAddress(library, libraryName), nullptr) << libraryName;
  TUI_ENTRY_POINTS(TUI_EXPECT_FOUND)
#undef TUI_EXPECT_FOUND
}
