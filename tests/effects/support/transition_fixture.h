// What the transition tests share: scenes that draw a fixed picture (a
// decoded photo or a solid colour) into whatever frame they are given,
// value-store nodes read from XML text, and frame comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/path_aliases.h"
#include "core/store/xml_store.h"
#include "effects/scene_effect_base.h"
#include "imaging/bitmap.h"
#include "imaging/frame.h"
#include "imaging/support/bitmap_psnr.h"
#include "imaging/tpl/image.h"
#include "show/scene_stage.h"
#include "show/support/show_fixture.h"

namespace testtrans {

using testimg::Psnr;
using testshow::OwnedFrame;

// A scene that draws its picture scaled to the frame's picture.
class PictureStage : public ClSceneStage {
 public:
  explicit PictureStage(const ClBitmap& picture) : m_picture(picture) {}
  void Render(ClSceneRenderRequest* request) override {
    ASSERT_EQ(TPLScalePixels(&request->frame->GetImage(), &m_picture), TPL_OK);
    m_lastFraction = request->fraction;
    if (m_degrade) request->degraded = 1;
  }
  int GetStageId() override { return STAGE_ID_SCENE; }
  void SetDegrade(bool on) { m_degrade = on; }
  double GetLastFraction() const { return m_lastFraction; }

 private:
  const ClBitmap& m_picture;
  bool m_degrade = false;
  double m_lastFraction = -1;
};

// A scene of one colour (packed R,G,B,A).
class SolidStage : public ClSceneStage {
 public:
  explicit SolidStage(uint32_t color) : m_color(color) {}
  void Render(ClSceneRenderRequest* request) override {
    ASSERT_EQ(TPLFillImage(&request->frame->GetImage(), m_color, TPL_COLOR_RGBA), TPL_OK);
  }
  int GetStageId() override { return STAGE_ID_SCENE; }

 private:
  uint32_t m_color;
};

// An XML value-store document, empty (root "SceneTrns") or read from text.
class XmlNode {
 public:
  explicit XmlNode(const char* text = nullptr) {
    const BOOL opened = text ? m_store->OpenText(text, 0, nullptr) : m_store->New("SceneTrns", 0);
    EXPECT_TRUE(opened);
  }
  ~XmlNode() { m_store->Release(); }
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;
  CTAFXmlStore* get() const { return m_store; }

 private:
  CTAFXmlStore* m_store = new CTAFXmlStore(1);
};

// Releases a transition at the end of a scope.
struct TransitionRef {
  explicit TransitionRef(ClTransition* t = nullptr) : transition(t) {}
  ~TransitionRef() {
    if (transition) transition->Release();
  }
  TransitionRef(const TransitionRef&) = delete;
  TransitionRef& operator=(const TransitionRef&) = delete;
  ClTransition* operator->() const { return transition; }
  ClTransition* transition;
};

// A photo decoded from a real JPEG, scaled to a size; the caller frees it.
inline ClBitmap LoadPhoto(const std::string& path, int width, int height) {
  ClBitmap decoded;
  EXPECT_TRUE(decoded.LoadFile(path.c_str(), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255)));
  ClBitmap converted(decoded.width, decoded.height, TPL_FORMAT_BGRA);
  EXPECT_EQ(TPLConvertImage(&converted, &decoded), TPL_OK);
  decoded.Free();
  ClBitmap scaled(width, height, TPL_FORMAT_BGRA);
  EXPECT_EQ(TPLScalePixels(&scaled, &converted), TPL_OK);
  converted.Free();
  return scaled;
}

// Renders one frame of the transition between two scenes.
inline void RenderAt(ClTransition* transition, OwnedFrame& frame, ClSceneStage& a, ClSceneStage& b, double progress) {
  ClSceneRenderRequest request;
  request.frame = &frame.Frame();
  request.progress = progress;
  request.fraction = 0.9;
  request.nextFraction = 0.1;
  transition->Render(&request, &a, &b);
}

inline bool SamePixels(const TPLImage& a, const TPLImage& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = 0; y < a.height; ++y) {
    if (std::memcmp(a.pixels + static_cast<ptrdiff_t>(y) * a.stride, b.pixels + static_cast<ptrdiff_t>(y) * b.stride,
                    static_cast<size_t>(a.width) * 4) != 0) {
      return false;
    }
  }
  return true;
}

class TransitionTest : public testshow::ShowTest {
 protected:
  void SetUp() override {
    testshow::ShowTest::SetUp();
    // The shipped presets name their maps in the program's folder.
    ClPathAliases::Get().Define("PRG", VR_BIN_DIR);
    RegisterEffectClasses();
  }
  ClTransition* Create(const char* xml) {
    XmlNode node(xml);
    return CreateTransition(node.get(), &m_resources);
  }
  ClResourceManager m_resources;
};

}  // namespace testtrans
