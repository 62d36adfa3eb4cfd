/*
 * Checks how a scene takes on, draws with and loses an effect. A test writes an id into the shared
 * node and passes the node to SetEffect, which looks for the maker registered under that id in
 * SetUp; rendering then calls the effect's RenderPicture. One registered kind inverts colours, so
 * its pixels can be worked out beforehand, and the other throws, so the report handler can count
 * failures.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "core/exception.h"
#include "core/store/xml_store.h"
#include "imaging/tpl/image.h"
#include "support/show_fixture.h"

using testshow::OwnedFrame;
using testshow::Seconds;
using testshow::ShowTest;

namespace {

constexpr int kInvertId = 9001;
constexpr int kFailingId = 9002;

std::atomic<int> g_reports{0};

// Draws the picture with its colours inverted; the failing kind throws.
class TestEffect : public ClSceneEffect {
 public:
  explicit TestEffect(int id) : m_id(id) {}
  int Load(CTAFStoreNode* node) override { return node ? 1 : 0; }
  void Save(CTAFStoreNode* node) override { node->SetDword("hkID", static_cast<DWORD>(m_id)); }
  int Attach(ClScene*) override { return 1; }
  int IsReady() override { return 1; }
  void RenderPicture(const RenderArgs& args) override {
    if (m_id == kFailingId) throw ClErrBitmap();
    for (int y = 0; y < args.source->height; ++y) {
      const uint8_t* in = args.source->pixels + static_cast<ptrdiff_t>(y) * args.source->stride;
      uint8_t* out = args.target->pixels + static_cast<ptrdiff_t>(y) * args.target->stride;
      // The fourth byte of a pixel, its alpha, is copied and the other three are inverted. The
      // loops are bounded by the source's size alone, so the target must be at least as large.
      for (int x = 0; x < args.source->width * 4; ++x) out[x] = (x % 4 == 3) ? in[x] : 255 - in[x];
    }
  }
  int GetTypeId() override { return m_id; }
  int GetStageId() override { return STAGE_ID_EFFECT; }

 private:
  int m_id;
};

class SceneParts : public ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    RegisterSceneEffect(kInvertId, [](ClResourceManager*) -> ClSceneEffect* { return new TestEffect(kInvertId); });
    RegisterSceneEffect(kFailingId, [](ClResourceManager*) -> ClSceneEffect* { return new TestEffect(kFailingId); });
    // The handler is set for the whole program, not for this fixture, so TearDown has to take it
    // out again; the global counter starts from zero for each test.
    ClException::SetReportHandler([](HWND, const ClException&) { g_reports.fetch_add(1); });
    g_reports.store(0);
    AddSolid(m_project, Seconds(5), 200, 40, 10);
    ASSERT_TRUE(m_node->New("SceneEffect", 0));
  }
  void TearDown() override {
    ClException::SetReportHandler(nullptr);
    m_node->Release();
    ShowTest::TearDown();
  }
  const uint8_t* Render(OwnedFrame& frame) {
    ClSceneRenderRequest request;
    request.frame = &frame.Frame();
    m_project.RenderFrame(&request);
    // The middle pixel of a 64 by 48 frame; a frame passed in must be larger than 32 by 24 to have
    // it.
    return frame.Pixel(32, 24);
  }
  ClProject m_project;
  CTAFXmlStore* m_node = new CTAFXmlStore(1);
};

TEST_F(SceneParts, AnEffectDrawsOverThePicture) {
  ClScene* scene = Scene(m_project, 0);
  m_node->SetDword("hkID", kInvertId);
  scene->SetEffect(m_node);
  ClSceneEffect* effect = scene->GetEffect();
  ASSERT_NE(effect, nullptr);
  // The same id reloads the same object.
  scene->SetEffect(m_node);
  EXPECT_EQ(scene->GetEffect(), effect);
  OwnedFrame frame(64, 48, Seconds(2));
  const uint8_t* p = Render(frame);
  // Index 2 is red and index 1 green: 200 becomes 55 and 40 becomes 215, give or take 3.
  EXPECT_NEAR(p[2], 255 - 200, 3);
  EXPECT_NEAR(p[1], 255 - 40, 3);
  // Without effects the picture shows as it is.
  ClSceneRenderRequest plain;
  plain.frame = &frame.Frame();
  plain.noEffect = 1;
  m_project.RenderFrame(&plain);
  EXPECT_NEAR(frame.Pixel(32, 24)[2], 200, 3);
  scene->RemoveEffect();
  EXPECT_EQ(scene->GetEffect(), nullptr);
}

TEST_F(SceneParts, AFailingEffectIsReportedOnceAndThePictureDrawnWithoutIt) {
  ClScene* scene = Scene(m_project, 0);
  m_node->SetDword("hkID", kFailingId);
  scene->SetEffect(m_node);
  OwnedFrame frame(64, 48, Seconds(1));
  for (int i = 0; i < 3; ++i) {
    // Cleared before each pass, so a picture left by an earlier one cannot stand in for one that
    // was not drawn.
    frame.Frame().GetImage().Fill(0, TPL_COLOR_RGBA);
    EXPECT_NEAR(Render(frame)[2], 200, 3) << i;
  }
  EXPECT_EQ(g_reports.load(), 1);
}

TEST_F(SceneParts, UnknownEffectsLeaveThePreviousOneAndTheChainTakesKnownStagesOnly) {
  ClScene* scene = Scene(m_project, 0);
  m_node->SetDword("hkID", kInvertId);
  scene->SetEffect(m_node);
  ClSceneEffect* effect = scene->GetEffect();
  // SetUp registers nothing under 77; SetEffect throws and the scene keeps the inverting effect it
  // had.
  m_node->SetDword("hkID", 77);
  EXPECT_THROW(scene->SetEffect(m_node), ClErrConfiguration);
  EXPECT_EQ(scene->GetEffect(), effect);
  // A chain of its own, holding only what SetStage adds; an id it does not know gives -1.
  ClSceneStageChain chain;
  EXPECT_EQ(chain.SetStage(1234, scene), -1);
  EXPECT_EQ(chain.SetStage(STAGE_ID_TITLE, scene), 3);
  EXPECT_THROW(chain.Render(nullptr), ClErrProgram);  // no picture stage
}

}  // namespace
