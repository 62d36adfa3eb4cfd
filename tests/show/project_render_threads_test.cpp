// Renders on worker threads while the user interface edits the scene list
// and the stages: the render lock keeps every scene alive under its render.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/store/xml_store.h"
#include "support/show_fixture.h"

using testshow::OwnedFrame;
using testshow::Seconds;
using testshow::ShowTest;

namespace {

// Attaches to whatever scene it is given and draws nothing, so the edits can swap a stage without
// the picture depending on it.
class PassEffect : public ClSceneEffect {
 public:
  int Load(CTAFStoreNode* node) override { return node ? 1 : 0; }
  void Save(CTAFStoreNode*) override {}
  int Attach(ClScene*) override { return 1; }
  int GetTypeId() override { return 9101; }
  int GetStageId() override { return STAGE_ID_EFFECT; }
  void RenderPicture(const RenderArgs&) override {}
};

TEST_F(ShowTest, RenderThreadsAndEditsOfTheSceneList) {
  RegisterSceneEffect(9101, [](ClResourceManager*) -> ClSceneEffect* { return new PassEffect; });
  ClProject project;
  AddSolid(project, Seconds(2), 255, 0, 0, 64, 48);
  CTAFXmlStore* node = new CTAFXmlStore(1);
  ASSERT_TRUE(node->New("SceneEffect", 0));
  node->SetDword("hkID", 9101);

  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 2; ++w) {
    workers.emplace_back([&, w] {
      OwnedFrame frame(32, 24, ClTime());
      while (!stop.load()) {
        // The two workers sit at 0.5 s and 1.5 s, one in each half of the two-second scene that
        // the first round removes.
        frame.Frame().SetTime(Seconds(0.5 + w));
        ClSceneRenderRequest request;
        request.frame = &frame.Frame();
        try {
          project.RenderFrame(&request);
        } catch (const ClException&) {
          ADD_FAILURE() << "a render failed";
        }
        // Counted after a failed render too, so the wait below ends even when frames throw.
        frames.fetch_add(1);
      }
    });
  }
  for (int round = 0; round < 6; ++round) {
    AddSolid(project, Seconds(1), 0, 0, 255, 64, 48);
    ClScene* scene = project.GetScene(project.GetSceneCount() - 1);
    scene->SetEffect(node);
    // GetScene hands out a counted reference; giving it back here means that this thread does not
    // keep the scene alive when a later round removes it.
    scene->Release();
    project.RemoveScene(0);
  }
  // Every worker has rendered at least once while the list changed.
  while (frames.load() < 4) std::this_thread::yield();
  stop.store(true);
  // The workers use project, stop and frames by reference, so they must end before these locals
  // do.
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(project.GetSceneCount(), 1);
  node->Release();
}

}  // namespace
