// The shipped font substitution table, read as the program reads it, against
// the faces the tests' font configuration installs.
#include <gtest/gtest.h>

#include <strings.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/store/store_file.h"
#include "platform/win/win.h"

namespace {

// Loads the substitution table into plain maps and asks the font enumeration which of the listed
// faces exist. A lookup goes from a face to the name of its table, then down that table's list to
// the first installed candidate. The first test checks those lookups, for chosen faces and for the
// whole mapping. The second leaves the table aside and compares drawn pixels to learn which face
// the fallback name really gets.
std::string ReadString(CTAFStoreNode* node, const char* name) {
  char buffer[256] = {};
  node->GetString(name, buffer, sizeof buffer, "");
  return buffer;
}

// Installed as the title font asks: the first font enumerated for the face
// is an outline font whose full name is the face.
bool IsInstalled(const std::string& face) {
  LOGFONTA lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  // Copies at most 31 characters; the zeroed structure supplies the terminator.
  std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  struct Query {
    std::string face;
    bool installed = false;
  } query{face};
  EnumFontFamiliesExA(
      nullptr, &lf,
      [](const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM param) {
        auto* q = reinterpret_cast<Query*>(param);
        // The enumeration passes a pointer to the start of a larger structure, which also holds
        // the full name.
        const auto* full = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
        // Comparing the full name rejects a different font offered in place of the requested one.
        // Case is ignored, so "dejavu sans" counts as installed.
        q->installed = (type & TRUETYPE_FONTTYPE) &&
                       strcasecmp(reinterpret_cast<const char*>(full->elfFullName), q->face.c_str()) == 0;
        // Returning 0 ends the enumeration after one font. If none is enumerated, `installed`
        // stays false.
        return 0;
      },
      reinterpret_cast<LPARAM>(&query), 0);
  return query.installed;
}

// The values of `mapping` are the keys of `tables`, and each list keeps the file's order of
// preference.
struct FontTable {
  std::map<std::string, std::string> mapping;  // face -> table (first entry wins)
  std::map<std::string, std::vector<std::string>> tables;
};

FontTable ReadShippedTable() {
  FontTable table;
  CTAFStoreFile file(VR_BIN_DIR "/Presets/FontTable.xml", 1);
  CTAFStoreNode* root = file.GetRoot();
  EXPECT_NE(root, nullptr);
  if (!root) return table;
  CTAFStoreNode* mapping = root->OpenChild("Mapping");
  CTAFStoreNode* tables = root->OpenChild("Tables");
  EXPECT_TRUE(mapping && tables);
  // Children are read by index until one is missing; a null mapping skips the loop, after the
  // check above has already failed the test.
  for (DWORD i = 0; mapping; ++i) {
    CTAFStoreNode* font = mapping->OpenChildAt(i);
    if (!font) break;
    char name[64] = {};
    mapping->GetChildName(i, name, sizeof name);
    EXPECT_STREQ(name, "Font");
    table.mapping.emplace(ReadString(font, "Name"), ReadString(font, "Table"));
    font->Release();
  }
  for (const auto& [face, tableName] : table.mapping) {
    // Several faces may share one table, which is read only once.
    if (table.tables.count(tableName)) continue;
    CTAFStoreNode* entries = tables ? tables->OpenChild(tableName.c_str()) : nullptr;
    EXPECT_NE(entries, nullptr) << tableName;
    // This makes a list even when the table is missing, so the `at` in FirstInstalled finds every
    // mapped name and such a table just offers nothing.
    auto& list = table.tables[tableName];
    // Entries are numbered from Font0 without gaps: with Font0, Font1 and Font3, only the first
    // two are read.
    for (int i = 0; entries; ++i) {
      CTAFStoreNode* entry = entries->OpenChild(("Font" + std::to_string(i)).c_str());
      if (!entry) break;
      list.push_back(ReadString(entry, "Name"));
      entry->Release();
    }
    if (entries) entries->Release();
  }
  if (mapping) mapping->Release();
  if (tables) tables->Release();
  return table;
}

// The empty string stands both for a face without a mapping and for a table with no installed
// candidate.
std::string FirstInstalled(const FontTable& table, const std::string& face) {
  const auto mapped = table.mapping.find(face);
  if (mapped == table.mapping.end()) return "";
  for (const std::string& candidate : table.tables.at(mapped->second))
    if (IsInstalled(candidate)) return candidate;
  return "";
}

TEST(FontTable, MapsCommonFacesToInstalledSubstitutes) {
  const FontTable table = ReadShippedTable();
  ASSERT_FALSE(table.mapping.empty());
  EXPECT_TRUE(IsInstalled("DejaVu Sans"));
  EXPECT_TRUE(IsInstalled("dejavu sans"));
  // Arial has to be absent here, and a made-up name has to be refused, or the substitutes found
  // below would prove little.
  EXPECT_FALSE(IsInstalled("Arial"));
  EXPECT_FALSE(IsInstalled("Vistrelle Made Up Face"));
  const std::pair<const char*, const char*> expected[] = {
      {"Arial", "Liberation Sans"},        {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},  {"Verdana", "DejaVu Sans"},
      {"Georgia", "DejaVu Serif"},         {"SimSun", "Droid Sans Fallback"},
      {"@SimSun", "@Droid Sans Fallback"}, {"@MS Mincho", "@Droid Sans Fallback"},
  };
  for (const auto& [face, substitute] : expected) EXPECT_EQ(FirstInstalled(table, face), substitute) << face;
  // Every table the mapping names exists and offers an installed face.
  for (const auto& [face, tableName] : table.mapping) EXPECT_NE(FirstInstalled(table, face), "") << face;
}

// A face without a mapping becomes "Times New Roman", which the layer draws
// with a serif face.
TEST(FontTable, TheFallbackFaceDrawsWithASerifFace) {
  // Draws a word in white on black into a one-bit bitmap and returns its raw bits, so two faces
  // compare equal only if every pixel agrees.
  auto draw = [](const char* face) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(200, 60, 1, 1, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font = CreateFontA(50, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    TextOutA(dc, 0, 0, "Title", 5);
    // A call without a buffer returns the number of bytes needed, which sizes the vector for the
    // second call.
    std::vector<unsigned char> bits(static_cast<size_t>(GetBitmapBits(bitmap, 0, nullptr)));
    GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
    // The old objects go back first, because a font or bitmap should not be deleted while a device
    // context has it selected.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return bits;
  };
  EXPECT_EQ(draw("Times New Roman"), draw("DejaVu Serif"));
  // Without this difference the equality above could hold simply because every face draws alike.
  EXPECT_NE(draw("Times New Roman"), draw("DejaVu Sans"));
}

}  // namespace
