/*
 * Checks which tip text is taken from string resources. One test asks the tip control of a live
 * dialog; the other passes hand-made notifications to FrameworkToolTipText, covering narrow and
 * wide text, cutting, an empty tip and a missing string.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/framework/tool_tip_text.h"
#include "platform/win/win.h"
#include "shell/framework/taf_dialog.h"
#include "tests/data/shell/resource_ids.h"

namespace {

// TTF_IDISHWND makes the control's window handle the tool's id, so it must be paired with the
// owner it was added under. Without a text the zeroed buffer reads as empty.
std::string TipOf(HWND tip, HWND owner, HWND control) {
  char text[kTipTextChars] = {};
  TOOLINFOA info{sizeof info, TTF_IDISHWND, owner, reinterpret_cast<UINT_PTR>(control), {}, nullptr, text, 0, nullptr};
  SendMessageA(tip, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&info));
  return text;
}

TEST(FrameworkToolTips, ControlsShowTheTipPartOfTheirString) {
  CTAFDialog dialog(IDD_TIPS);
  ASSERT_TRUE(dialog.Create(IDD_TIPS));
  HWND tip = dialog.GetToolTip();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(TipOf(tip, dialog.m_hWnd, GetDlgItem(dialog.m_hWnd, IDC_TIP_SAVE)), "Save");
  EXPECT_EQ(TipOf(tip, dialog.m_hWnd, GetDlgItem(dialog.m_hWnd, IDC_TIP_OTHER)), "");  // no string
  dialog.DestroyWindow();
}

TEST(FrameworkToolTips, TextIsCutToWholeCharactersAndMissingStringsAreLeft) {
  NMTTDISPINFOA narrow{};
  narrow.hdr = NMHDR{nullptr, IDS_TIP_LONG, static_cast<UINT>(TTN_NEEDTEXTA)};
  // Starts away from 0, so the check shows that the call wrote it.
  LRESULT result = 5;
  ASSERT_TRUE(FrameworkToolTipText(&narrow.hdr, &result));
  EXPECT_EQ(result, 0);
  // 78 digits fit; the two bytes of the next character would not.
  EXPECT_EQ(std::string(narrow.lpszText).size(), 78u);
  NMTTDISPINFOW wide{};
  wide.hdr = NMHDR{nullptr, IDS_TIP_LONG, static_cast<UINT>(TTN_NEEDTEXTW)};
  ASSERT_TRUE(FrameworkToolTipText(&wide.hdr, &result));
  // One more than the narrow text: the last character takes a single UTF-16 unit, so 78 + 1 and
  // the terminator fill the 80 places exactly.
  EXPECT_EQ(std::u16string(wide.lpszText).size(), 79u);
  EXPECT_EQ(wide.lpszText[78], u'\u00e9');

  NMTTDISPINFOA none{};
  none.hdr = NMHDR{nullptr, IDS_TIP_NONE, static_cast<UINT>(TTN_NEEDTEXTA)};
  // An empty tip still counts as answered, unlike the missing string below, which returns false.
  ASSERT_TRUE(FrameworkToolTipText(&none.hdr, &result));
  EXPECT_STREQ(none.lpszText, "");
  NMTTDISPINFOA missing{};
  missing.hdr = NMHDR{nullptr, 7198, static_cast<UINT>(TTN_NEEDTEXTA)};
  EXPECT_FALSE(FrameworkToolTipText(&missing.hdr, &result));
  EXPECT_STREQ(TipPartOf("Prompt\nTip"), "Tip");
}

}  // namespace
