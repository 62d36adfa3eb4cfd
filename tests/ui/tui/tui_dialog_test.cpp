// The skinned dialog and controls, with the build tree's skinned-UI library
// and without any.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "platform/resources.h"
#include "platform/win/test_support.h"
#include "skin_library_env.h"
#include "tests/data/ui/resource_ids.h"
#include "ui/tui/tui_controls.h"
#include "ui/tui/tui_dialog.h"
#include "ui/tui/tui_entry_points.h"
#include "ui/tui/tui_window_class.h"

namespace {

std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

// The class of each control of the every-kind template, by id.
std::map<int, std::string> ItemClasses(HWND dialog) {
  std::map<int, std::string> classes;
  for (int id = IDC_KIND_STATIC; id <= IDC_KIND_TABS; ++id) classes[id] = ClassOf(GetDlgItem(dialog, id));
  return classes;
}

const std::map<int, std::string> kPlainClasses = {
    {IDC_KIND_STATIC, "Static"},           {IDC_KIND_BUTTON, "Button"},        {IDC_KIND_EDIT, "Edit"},
    {IDC_KIND_SCROLL, "ScrollBar"},        {IDC_KIND_LIST, "ListBox"},         {IDC_KIND_COMBO, "ComboBox"},
    {IDC_KIND_TRACK, "msctls_trackbar32"}, {IDC_KIND_SPIN, "msctls_updown32"}, {IDC_KIND_PROGRESS, "msctls_progress32"},
    {IDC_KIND_TABS, "SysTabControl32"}};

std::map<int, std::string> SkinnedClasses() {
  std::map<int, std::string> classes = kPlainClasses;
  classes[IDC_KIND_STATIC] = "TUIStatic";
  classes[IDC_KIND_BUTTON] = "TUIButton";
  classes[IDC_KIND_EDIT] = "TUIEdit";
  classes[IDC_KIND_SCROLL] = "TUIScrollBar";
  classes[IDC_KIND_PROGRESS] = "TUIProgress";
  classes[IDC_KIND_TABS] = "TUITab";
  return classes;
}

const DLGTEMPLATE* TestTemplate(int id) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_DIALOG);
  return found ? static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(nullptr, found))) : nullptr;
}

// Runs a dialog modally, noting its controls' classes, and ends it with 5.
std::map<int, std::string> ModalClasses(CTUIDialog& dialog, INT_PTR* result) {
  std::map<int, std::string> classes;
  VrSetModalLoopHook([&](HWND window) {
    classes = ItemClasses(window);
    dialog.EndDialog(5);
  });
  *result = dialog.DoModal();
  VrSetModalLoopHook(nullptr);
  return classes;
}

class TuiDialog : public ::testing::Test {
 protected:
  // Other tests unbind and bind the library again, which takes its classes
  // away until its controls are initialised again.
  void SetUp() override { ASSERT_TRUE(TUIInitControls(0)); }
  void TearDown() override { VrSetModalLoopHook(nullptr); }
};

}  // namespace

TEST_F(TuiDialog, ModalDialogsGetTheSkinnedClassesAndKeepTheirTemplate) {
  // By resource id, and from a template in memory, which is given back
  // afterwards.
  CTUIDialog byId(IDD_ALL_KINDS);
  INT_PTR result = 0;
  EXPECT_EQ(ModalClasses(byId, &result), SkinnedClasses());
  EXPECT_EQ(result, 5);
  EXPECT_EQ(byId.GetTemplateId(), static_cast<UINT>(IDD_ALL_KINDS));

  CTUIDialog inMemory;
  const DLGTEMPLATE* original = TestTemplate(IDD_ALL_KINDS);
  inMemory.InitModalIndirect(original);
  EXPECT_EQ(ModalClasses(inMemory, &result), SkinnedClasses());
  EXPECT_EQ(result, 5);
  // A second run finds its template again.
  EXPECT_EQ(ModalClasses(inMemory, &result), SkinnedClasses());

  const TUIDIALOGINFO& info = byId.GetDialogInfo();
  EXPECT_EQ(info.size, 12u);
  EXPECT_EQ(info.mask, 0x7F7Fu);
  EXPECT_EQ(info.style, 0u);
}

TEST_F(TuiDialog, AMissingTemplateGivesMinusOneAndFalse) {
  CTUIDialog missing(9999);
  bool hookRan = false;
  VrSetModalLoopHook([&](HWND) { hookRan = true; });
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_FALSE(hookRan);
  EXPECT_FALSE(missing.CreateFromId(9999, nullptr));
  EXPECT_FALSE(missing.Create("NoSuchDialog", nullptr));
  EXPECT_FALSE(missing.CreateIndirect(nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(missing.CreateFromResource(nullptr, nullptr, nullptr));
  EXPECT_FALSE(missing.CreateIndirectDefault(nullptr, nullptr, nullptr));
}

TEST_F(TuiDialog, EachModelessCreationMakesASkinnedDialog) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(IDD_ALL_KINDS), RT_DIALOG);
  ASSERT_NE(found, nullptr);
  HGLOBAL loaded = LoadResource(nullptr, found);
  struct Case {
    const char* name;
    std::function<BOOL(CTUIDialog&)> create;
  };
  const Case cases[] = {
      {"from id", [](CTUIDialog& d) { return d.CreateFromId(IDD_ALL_KINDS, nullptr); }},
      {"by name", [](CTUIDialog& d) { return d.Create(MAKEINTRESOURCEA(IDD_ALL_KINDS), nullptr); }},
      {"from resource", [&](CTUIDialog& d) { return d.CreateFromResource(loaded, nullptr, nullptr); }},
      {"indirect",
       [](CTUIDialog& d) { return d.CreateIndirectDefault(TestTemplate(IDD_ALL_KINDS), nullptr, nullptr); }},
  };
  for (const Case& c : cases) {
    CTUIDialog dialog;
    ASSERT_TRUE(c.create(dialog)) << c.name;
    EXPECT_EQ(ItemClasses(dialog.m_hWnd), SkinnedClasses()) << c.name;
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog.m_hWnd), &dialog) << c.name;
    dialog.DestroyWindow();
  }
  // Create takes the template's id as the help id.
  CTUIDialog named;
  ASSERT_TRUE(named.Create(MAKEINTRESOURCEA(IDD_ALL_KINDS), nullptr));
  EXPECT_EQ(named.GetHelpId(), static_cast<UINT>(IDD_ALL_KINDS));
}

TEST_F(TuiDialog, SkinnedScrollBarAndEditAreOfTheSkinnedClasses) {
  CTUIDialog host;
  ASSERT_TRUE(host.CreateFromId(IDD_CLASSIC, nullptr));
  CTUIScrollBar scroll;
  CTUIEdit edit;
  const RECT rect{0, 0, 60, 12};
  ASSERT_TRUE(scroll.Create(WS_CHILD | SBS_HORZ, rect, &host, 7001));
  ASSERT_TRUE(edit.Create(WS_CHILD, rect, &host, 7002));
  EXPECT_EQ(ClassOf(scroll.m_hWnd), "TUIScrollBar");
  EXPECT_EQ(ClassOf(edit.m_hWnd), "TUIEdit");
  EXPECT_TRUE(scroll.IsKindOf(RUNTIME_CLASS(CScrollBar)));
  EXPECT_STREQ(edit.GetRuntimeClass()->m_lpszClassName, "CTUIEdit");
  host.DestroyWindow();
}

// Without the library the controls-initialised flag stays clear, so this
// runs in a child process where nothing has set it yet: every dialog is
// made from its unchanged template, and the controls are the plain ones.
TEST(TuiDialogDeathTest, WithoutTheLibraryDialogsAndControlsArePlain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        skintest::SkinLibraryScope scope("none");
        int failures = 0;
        CTUIDialog modal(IDD_ALL_KINDS);
        INT_PTR result = 0;
        if (ModalClasses(modal, &result) != kPlainClasses || result != 5) failures |= 1;
        CTUIDialog modeless;
        if (!modeless.CreateFromId(IDD_ALL_KINDS, nullptr) || ItemClasses(modeless.m_hWnd) != kPlainClasses)
          failures |= 2;
        CTUIScrollBar scroll;
        if (!scroll.Create(WS_CHILD | SBS_HORZ, RECT{0, 0, 60, 12}, &modeless, 7001) ||
            ClassOf(scroll.m_hWnd) != "ScrollBar")
          failures |= 4;
        CTUIDialog missing(9999);
        if (missing.DoModal() != -1) failures |= 8;
        std::_Exit(failures);
      },
      ::testing::ExitedWithCode(0), "");
}

// Once the controls were initialised the library is not asked again; a
// library that has gone since rewrites nothing, and the templates are made
// as they stand.
TEST_F(TuiDialog, WhatTheLibraryCannotRewriteIsMadeAsItStands) {
  ASSERT_TRUE(TUIEnsureInitialized(0));
  skintest::SkinLibraryScope scope("none");
  CTUIDialog modal(IDD_ALL_KINDS);
  INT_PTR result = 0;
  EXPECT_EQ(ModalClasses(modal, &result), kPlainClasses);
  EXPECT_EQ(result, 5);
  CTUIDialog modeless;
  ASSERT_TRUE(modeless.CreateFromId(IDD_ALL_KINDS, nullptr));
  EXPECT_EQ(ItemClasses(modeless.m_hWnd), kPlainClasses);
  modeless.DestroyWindow();
}
