// Font enumeration over the tests' font configuration: all families once by
// their naming-table family, with a real character set and the vertical
// variants of CJK families; one family's styles, regular first.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace {

struct Reported {
  std::string face;
  std::string fullName;
  LONG weight;
  BYTE italic;
  BYTE underline;
  BYTE charset;
  DWORD type;
};

std::vector<Reported> Enumerate(const char* face, BYTE charset = DEFAULT_CHARSET) {
  LOGFONTA lf{};
  lf.lfCharSet = charset;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  std::vector<Reported> seen;
  EnumFontFamiliesExA(
      nullptr, &lf,
      [](const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM param) {
        const auto* full = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
        reinterpret_cast<std::vector<Reported>*>(param)->push_back(
            {font->lfFaceName, reinterpret_cast<const char*>(full->elfFullName), font->lfWeight, font->lfItalic,
             font->lfUnderline, font->lfCharSet, type});
        return 1;
      },
      reinterpret_cast<LPARAM>(&seen), 0);
  return seen;
}

TEST(FontEnumeration, EveryFamilyOnceWithItsCharacterSet) {
  const std::vector<Reported> seen = Enumerate("");
  std::vector<std::string> faces;
  for (const Reported& r : seen) {
    faces.push_back(r.face);
    EXPECT_EQ(r.type, static_cast<DWORD>(TRUETYPE_FONTTYPE)) << r.face;
    EXPECT_NE(r.charset, DEFAULT_CHARSET) << r.face;
    EXPECT_EQ(r.underline, 0) << r.face;
  }
  // The naming table's family: the condensed and light faces are families
  // of their own, every style file of a family counts once.
  const std::vector<std::string> expected = {"DejaVu Math TeX Gyre",   "DejaVu Sans",         "DejaVu Sans Condensed",
                                             "DejaVu Sans Light",      "DejaVu Sans Mono",    "DejaVu Serif",
                                             "DejaVu Serif Condensed", "Droid Sans Fallback", "@Droid Sans Fallback",
                                             "Liberation Mono",        "Liberation Sans",     "Liberation Serif"};
  EXPECT_EQ(faces, expected);
  // A family stands for itself with its regular style.
  for (const Reported& r : seen) {
    if (r.face != "Liberation Serif") continue;
    EXPECT_EQ(r.fullName, "Liberation Serif");
    EXPECT_EQ(r.weight, FW_NORMAL);
    EXPECT_EQ(r.italic, 0);
    EXPECT_EQ(r.charset, ANSI_CHARSET);
  }
  // Asked for a character set, only the families that cover it.
  std::vector<std::string> chinese;
  for (const Reported& r : Enumerate("", GB2312_CHARSET)) {
    chinese.push_back(r.face);
    EXPECT_EQ(r.charset, GB2312_CHARSET);
  }
  EXPECT_EQ(chinese, (std::vector<std::string>{"Droid Sans Fallback", "@Droid Sans Fallback"}));
}

TEST(FontEnumeration, OneFamilyReportsEachStyleRegularFirst) {
  struct Style {
    const char* fullName;
    LONG weight;
    BYTE italic;
  };
  struct Case {
    const char* asked;
    const char* face;  // the name reported
    std::vector<Style> styles;
  };
  const Case cases[] = {
      {"DejaVu Sans",
       "DejaVu Sans",
       {{"DejaVu Sans", 400, 0},
        {"DejaVu Sans Bold", 700, 0},
        {"DejaVu Sans Oblique", 400, 1},
        {"DejaVu Sans Bold Oblique", 700, 1}}},
      {"liberation serif",
       "Liberation Serif",
       {{"Liberation Serif", 400, 0},
        {"Liberation Serif Bold", 700, 0},
        {"Liberation Serif Italic", 400, 1},
        {"Liberation Serif Bold Italic", 700, 1}}},
      {"DejaVu Sans Light", "DejaVu Sans Light", {{"DejaVu Sans ExtraLight", 200, 0}}},
      {"@Droid Sans Fallback", "@Droid Sans Fallback", {{"@Droid Sans Fallback", 400, 0}}},
      // A full name finds its one face.
      {"DejaVu Serif Bold", "DejaVu Serif", {{"DejaVu Serif Bold", 700, 0}}},
      // No vertical variant of a face without CJK code pages; no prefix matches.
      {"@DejaVu Sans", "", {}},
      {"DejaVu", "", {}},
      {"Arial", "", {}},
      {"Vistrelle Made Up Face", "", {}},
      {"@", "", {}},
  };
  for (const Case& c : cases) {
    const std::vector<Reported> seen = Enumerate(c.asked);
    ASSERT_EQ(seen.size(), c.styles.size()) << c.asked;
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].face, c.face) << c.asked;
      EXPECT_EQ(seen[i].fullName, c.styles[i].fullName) << c.asked;
      EXPECT_EQ(seen[i].weight, c.styles[i].weight) << c.asked << " " << i;
      EXPECT_EQ(seen[i].italic, c.styles[i].italic) << c.asked << " " << i;
      EXPECT_EQ(seen[i].underline, 0);
      EXPECT_EQ(seen[i].type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
    }
  }
}

TEST(FontEnumeration, ACallbackAnsweringZeroEndsIt) {
  LOGFONTA lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  int calls = 0;
  const int result = EnumFontFamiliesExA(
      nullptr, &lf,
      [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM param) {
        ++*reinterpret_cast<int*>(param);
        return 0;
      },
      reinterpret_cast<LPARAM>(&calls), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(calls, 1);
}

}  // namespace
