// Dialog templates of known size are read within that size: a template cut
// anywhere before its last item is refused instead of read past its end.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/dialog_template.h"
#include "win_test_util.h"

namespace {

// A classic template with a font, a title and one push button with a title.
std::vector<WORD> SmallTemplate() {
  std::vector<WORD> t = {LOWORD(WS_POPUP | DS_SETFONT), HIWORD(WS_POPUP | DS_SETFONT), 0, 0, 1, 0, 0, 100, 50};
  t.insert(t.end(), {0, 0, 'T', 0, 8, 'S', 'a', 'n', 's', 0});
  if (t.size() % 2) t.push_back(0);
  t.insert(t.end(), {LOWORD(WS_CHILD), HIWORD(WS_CHILD), 0, 0, 5, 5, 40, 14, 1, 0xFFFF, 0x0080, 'O', 'K', 0, 0});
  return t;
}

TEST(DialogTemplateSize, TemplatesCutBeforeTheirEndAreRefused) {
  const std::vector<WORD> words = SmallTemplate();
  const size_t size = words.size() * sizeof(WORD);
  vrwin::DialogTemplate whole;
  ASSERT_TRUE(vrwin::ParseDialogTemplate(words.data(), size, &whole));
  ASSERT_EQ(whole.items.size(), 1u);
  EXPECT_EQ(whole.title, "T");
  EXPECT_EQ(whole.face, "Sans");
  EXPECT_EQ(whole.items[0].className, "Button");
  EXPECT_EQ(whole.items[0].title.text, "OK");
  for (size_t cut = 0; cut < size; cut += 2) {
    // The cut template lies at the end of its own block, so a read past it
    // is seen by the address sanitizer as well.
    std::vector<WORD> part(words.begin(), words.begin() + long(cut / 2));
    vrwin::DialogTemplate parsed;
    EXPECT_FALSE(vrwin::ParseDialogTemplate(part.data(), cut, &parsed)) << cut;
  }
}

}  // namespace
