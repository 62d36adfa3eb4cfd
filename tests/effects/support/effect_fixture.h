// What the effects' tests share: real JPEG pictures, effect nodes written as
// XML text, effects made by the factory, and a picture stage that draws a
// picture into a frame the way a scene's chain does below an effect.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/store/xml_store.h"
#include "effects/scene_effect_base.h"
#include "imaging/bitmap.h"
#include "imaging/frame.h"
#include "imaging/support/image_files.h"
#include "media/res_image_prep.h"
#include "media/support/media_fixture.h"
#include "show/scene_part.h"

namespace testfx {

// A real JPEG of the pattern picture, decoded to B,G,R,A.
inline ClBitmap DecodedJpeg(int width, int height) {
  const testimg::Bytes jpeg = testimg::MakeJpeg(width, height);
  ClBitmap bitmap;
  EXPECT_TRUE(bitmap.LoadMemory(jpeg.data(), static_cast<uint32_t>(jpeg.size()), -1, nullptr, ClRgb(0, 0, 0, 255)));
  return bitmap;
}

// An XML document read from text, released with the object.
class XmlNode {
 public:
  explicit XmlNode(const std::string& text) { EXPECT_TRUE(m_store->OpenText(text.c_str(), 0, nullptr)); }
  XmlNode() { EXPECT_TRUE(m_store->New("Effect", 0)); }
  ~XmlNode() { m_store->Release(); }
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;
  CTAFXmlStore* get() const { return m_store; }

 private:
  CTAFXmlStore* m_store = new CTAFXmlStore(1);
};

// Holds one reference of an effect.
template <class T = ClSceneEffect>
class EffectRef {
 public:
  explicit EffectRef(ClSceneEffect* effect = nullptr) : m_effect(effect) {}
  ~EffectRef() {
    if (m_effect) m_effect->Release();
  }
  EffectRef(const EffectRef&) = delete;
  EffectRef& operator=(const EffectRef&) = delete;
  T* operator->() const { return static_cast<T*>(m_effect); }
  T* get() const { return static_cast<T*>(m_effect); }

 private:
  ClSceneEffect* m_effect;
};

// Draws a picture over the whole frame (scaled to it).
class PictureStage : public ClSceneStage {
 public:
  explicit PictureStage(const ClBitmap& picture) : m_picture(picture) {}
  void Render(ClSceneRenderRequest* request) override {
    ASSERT_EQ(TPLConvertImage(&request->frame->GetImage(), &m_picture), TPL_OK);
  }
  int GetStageId() override { return STAGE_ID_SCENE; }

 private:
  const ClBitmap& m_picture;
};

// A picture owned by the test.
struct Picture {
  ClBitmap bitmap;
  Picture(int width, int height) : bitmap(width, height, TPL_FORMAT_BGRA) {}
  explicit Picture(ClBitmap owned) : bitmap(owned) {}
  ~Picture() { bitmap.Free(); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  uint8_t* Pixel(int x, int y) const { return bitmap.pixels + y * bitmap.stride + x * (bitmap.bitsPerPixel / 8); }
};

inline bool SamePixels(const TPLImage& a, const TPLImage& b) {
  if (a.width != b.width || a.height != b.height || a.format != b.format) return false;
  const size_t row = static_cast<size_t>(TPLRowBytes(a.format, a.width));
  for (int y = 0; y < a.height; ++y)
    if (std::memcmp(a.pixels + static_cast<ptrdiff_t>(y) * a.stride, b.pixels + static_cast<ptrdiff_t>(y) * b.stride,
                    row) != 0)
      return false;
  return true;
}

class EffectTest : public testmedia::MediaTest {
 protected:
  void SetUp() override {
    testmedia::MediaTest::SetUp();
    RegisterEffectClasses();
  }
  // A new effect made by the factory from the node's text.
  ClSceneEffect* Make(const std::string& text) {
    XmlNode node(text);
    return CreateSceneEffect(node.get(), &m_store);
  }
  testmedia::Store m_store;
};

}  // namespace testfx

namespace testfx {

constexpr int kFreeImagePng = 13;

// A B,G,R,A picture drawn by a rule, alpha included.
template <class Rule>
ClBitmap Drawn(int width, int height, Rule rule) {
  ClBitmap bitmap(width, height, TPL_FORMAT_BGRA);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rule(x, y, bitmap.pixels + y * bitmap.stride + x * 4);
  return bitmap;
}

// Writes the picture as a PNG in the folder and gives its path.
inline std::string WritePng(const std::string& path, ClBitmap bitmap) {
  EXPECT_TRUE(bitmap.SaveFile(path.c_str(), kFreeImagePng, 0));
  bitmap.Free();
  return path;
}

// Writes a reference to the picture file into "<child>/ResImage" of the node.
inline void Reference(ClResourceManager& store, CTAFStoreNode* node, const char* child, const std::string& path) {
  ClResImagePrep* map = store.GetPrepImageByFile(path.c_str(), nullptr);
  ASSERT_TRUE(map);
  CTAFNodeRef parent(node->CreateKey(child));
  CTAFNodeRef reference(parent->OpenOrCreateChild("ResImage"));
  EXPECT_TRUE(map->SaveInfo(reference.get()));
  map->RemoveUser();
}

}  // namespace testfx
