/*
 * Loads each transition preset whose file name begins with 3D through the XML store, renders it at
 * progress 0, 0.5 and 1, and compares the frames by PSNR with scene A at the start and scene B at
 * the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "mesh_fixture.h"
#include "show/project.h"

using namespace testmesh;

namespace {

class Presets3D : public MeshTest {};

TEST_F(Presets3D, EveryShippedPresetShowsAAtTheStartAndBAtTheEnd) {
  const std::filesystem::path folder = std::filesystem::path(VR_BIN_DIR) / "Presets" / "Transitions";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("3D", 0) == 0) files.push_back(entry.path());
  }
  // Directory iteration has no fixed order; sorting lets the presets run, and failures list, in
  // the same order each time.
  std::sort(files.begin(), files.end());
  // Without this count an empty folder would pass, since the loop below would check nothing.
  ASSERT_GE(files.size(), 16u);
  LoadPhotos(384, 216);
  ClProject project;
  project.SetBackgroundColor(ClRgb(30, 60, 90, 255));
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    CTAFXmlStore* store = new CTAFXmlStore(1);
    ASSERT_TRUE(store->Open(file.string().c_str(), 0, "SceneTrns"));
    TransitionRef preset(CreateTransition(store, project.GetResourceManager()));
    store->Release();
    auto* transition = dynamic_cast<ClTrns3D*>(preset.transition);
    ASSERT_NE(transition, nullptr);
    EXPECT_FALSE(transition->GetGroup().IsEmpty());
    OwnedFrame frame(384, 216, ClTime());
    Render(transition, frame, 0.0);
    EXPECT_GE(Psnr(frame.Picture(), m_a), 30.0);
    Render(transition, frame, 0.5);
    EXPECT_LT(Psnr(frame.Picture(), m_a), 30.0);  // something happens on the way
    Render(transition, frame, 1.0);
    EXPECT_GE(Psnr(frame.Picture(), m_b), 30.0);
  }
}

}  // namespace
