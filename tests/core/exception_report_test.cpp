// A reported exception reaches the module object's error box through the
// handler the module object installs.
#include <gtest/gtest.h>

#include <string>

#include "core/exception.h"
#include "core/module.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "ui_test_util.h"

namespace {

class TitledModule : public ClModule {
 public:
  void GetTitle(ClString& title) override { title.LoadString(IDS_APP_TITLE); }
};

}  // namespace

TEST(ExceptionReport, ReportShowsTheTextCaptionedWithTheTitle) {
  TitledModule module;
  std::string caption, text;
  VrSetModalLoopHook([&](HWND box) {
    caption = uitest::WindowText(box);
    text = uitest::BoxText(box);
    uitest::ClickItem(box, IDOK);
  });
  ClErrFileSave("/tmp/y.vxp").Report(nullptr);
  VrSetModalLoopHook(nullptr);
  EXPECT_EQ(caption, "Vistrelle Rizurez - Error");
  EXPECT_EQ(text, "Could not save file\n(/tmp/y.vxp)");
}
