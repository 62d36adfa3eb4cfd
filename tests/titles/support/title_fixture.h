// Shared pieces of the title tests: XML nodes read from text, black frames
// to draw into, and where their pixels changed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/path_aliases.h"
#include "core/store/xml_store.h"
#include "imaging/frame.h"
#include "titles/register_titles.h"
#include "titles/title_caption.h"

namespace titletest {

// An XML document read from text (or a new one named "Title").
class XmlNode {
 public:
  explicit XmlNode(const std::string& text = "") {
    const BOOL opened = text.empty() ? m_store->New("Title", 0) : m_store->OpenText(text.c_str(), 0, nullptr);
    EXPECT_TRUE(opened) << text;
  }
  ~XmlNode() { m_store->Release(); }
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;
  CTAFStoreNode* get() const { return m_store; }
  std::string String(const char* path, const char* name) const {
    CTAFNodeRef node(path ? m_store->OpenKey(path) : (m_store->AddRef(), m_store));
    char text[256] = "";
    if (!node || node->GetString(name, text, sizeof(text), nullptr) < 0) return "<none>";
    return text;
  }

 private:
  CTAFXmlStore* m_store = new CTAFXmlStore(1);
};

// A keyed track of one value: "<Name Type="Linear"><Key0 .../></Name>".
inline std::string Keyed(const char* name, double value) {
  return std::string("<") + name + " Type=\"Linear\"><Key0 Time=\"0\" Value=\"" + std::to_string(value) + "\"/></" +
         name + ">";
}

// A B,G,R,A picture, black and opaque, and frames that view it.
class Picture {
 public:
  Picture(int width, int height) : m_pixels(size_t(width) * size_t(height) * 4, 0) {
    for (size_t i = 3; i < m_pixels.size(); i += 4) m_pixels[i] = 255;
    m_image = TPLImage{TPL_FORMAT_BGRA, width, height, width * 4, 32, m_pixels.data()};
  }
  void Fill(uint8_t b, uint8_t g, uint8_t r) {
    for (size_t i = 0; i < m_pixels.size(); i += 4) {
      m_pixels[i] = b;
      m_pixels[i + 1] = g;
      m_pixels[i + 2] = r;
    }
  }
  ClFrame Frame(int kind = FRAME_FULL, float scale = 1.0f) { return ClFrame(m_image, ClTime(), kind, scale); }
  // The rows of one field (kind 1 odd, 2 even) as a picture of its own.
  TPLImage Field(int kind) {
    TPLImage field = m_image;
    field.pixels = m_pixels.data() + (kind == FRAME_ODD_FIELD ? m_image.stride : 0);
    field.stride = 2 * m_image.stride;
    field.height = m_image.height / 2;
    return field;
  }
  const uint8_t* At(int x, int y) const { return m_pixels.data() + (size_t(y) * m_image.width + x) * 4; }
  int Width() const { return m_image.width; }
  int Height() const { return m_image.height; }
  const std::vector<uint8_t>& Bytes() const { return m_pixels; }

  // The smallest rectangle (inclusive) holding every pixel whose blue,
  // green or red differs from black; left > right when there is none.
  struct Box {
    int left, top, right, bottom;
    bool Empty() const { return left > right; }
  };
  Box Ink(int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const {
    if (x1 < 0) x1 = Width() - 1;
    if (y1 < 0) y1 = Height() - 1;
    Box box{INT32_MAX, INT32_MAX, -1, -1};
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const uint8_t* p = At(x, y);
        if (p[0] | p[1] | p[2]) {
          box.left = std::min(box.left, x);
          box.right = std::max(box.right, x);
          box.top = std::min(box.top, y);
          box.bottom = std::max(box.bottom, y);
        }
      }
    return box;
  }

 private:
  std::vector<uint8_t> m_pixels;
  TPLImage m_image;
};

// A caption of one text, face and colour (0xBBGGRR) over the objects.
inline std::string CaptionXml(const std::string& objects, const std::string& text = "Hello",
                              const std::string& face = "DejaVu Sans", unsigned color = 0xFFFFFF) {
  return "<Title Text=\"" + text + "\" Font=\"" + face + "\" Color=\"" + std::to_string(color) + "\">" + objects +
         "</Title>";
}

// A text object of a kind with position and offset (0.5, 0.5), centred,
// and the given keyed sizes and extra children and attributes.
inline std::string TextXml(const char* name, const char* type, const std::string& children,
                           const std::string& attributes = "") {
  return std::string("<") + name + " Type=\"" + type + "\" Align=\"Center\" VAlign=\"Center\" " + attributes +
         R"(><Position Type="Static" Value="0.5 0.5"/><Offset Type="Static" Value="0.5 0.5"/>)" + children + "</" +
         name + ">";
}

// Caption tests start from the program's font setup.
class TitleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DefinePathAliases();
    RegisterTitleClasses();
  }
};

}  // namespace titletest
