// The application object derives from the project and is static: a project
// is made before main, without any window or toolkit.
#include <gtest/gtest.h>

#include "show/project.h"

namespace {

ClProject g_staticProject;

TEST(StaticProject, IsMadeBeforeMainAndWorks) {
  EXPECT_EQ(g_staticProject.GetSceneCount(), 0);
  EXPECT_EQ(g_staticProject.GetDuration(), ClTime());
  g_staticProject.SetAspectRatio(7);
  EXPECT_EQ(g_staticProject.GetAspectRatio(), 1);
  g_staticProject.SetAspectRatio(-3);
  EXPECT_EQ(g_staticProject.GetAspectRatio(), 0);
}

}  // namespace
