// What the 3D transition tests share: two real photo frames (the second
// turned upside down so that the two differ everywhere), 3D transitions read
// from XML text, and frames rendered from them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "effects/mesh/trns_3d.h"
#include "effects/support/transition_fixture.h"
#include "imaging/pixel_ops.h"

namespace testmesh {

using namespace testtrans;

constexpr double kPi = 3.14159265358979323846;

// A 3D transition node around the given surfaces.
inline std::string Node(const std::string& objects, int background = -1, const std::string& extra = "") {
  return "<SceneTrns hkID=\"15006\" Name=\"3D\" Background=\"" + std::to_string(background) + "\"" + extra + ">" +
         objects + "</SceneTrns>";
}

// One surface child: the kind and its keys and values as attributes and children.
inline std::string Object(int index, const std::string& type, const std::string& attributes = "",
                          const std::string& children = "") {
  const std::string name = "Object" + std::to_string(index);
  return "<" + name + " Type=\"" + type + "\" " + attributes + ">" + children + "</" + name + ">";
}

// A track holding one value.
inline std::string Static(const std::string& name, const std::string& value) {
  return "<" + name + " Type=\"Static\" Value=\"" + value + "\"/>";
}

class MeshTest : public TransitionTest {
 protected:
  void LoadPhotos(int width, int height) {
    m_width = width;
    m_height = height;
    m_a = LoadPhoto(WriteJpeg("a.jpg", 1024, 768), width, height);
    ClBitmap b = LoadPhoto(WriteJpeg("b.jpg", 480, 640), width, height);
    m_b = ClBitmap(width, height, TPL_FORMAT_BGRA);
    ASSERT_EQ(RotateImage(&m_b, &b, ROTATE_HALF), 1);
    b.Free();
  }
  void TearDown() override {
    m_a.Free();
    m_b.Free();
    TransitionTest::TearDown();
  }
  ClTrns3D* Make(const std::string& xml, ClResourceManager* resources = nullptr) {
    XmlNode node(xml.c_str());
    ClTransition* made = CreateTransition(node.get(), resources ? resources : &m_resources);
    auto* transition = dynamic_cast<ClTrns3D*>(made);
    EXPECT_NE(transition, nullptr);
    return transition;
  }
  // Renders a frame of the transition between the two photos.
  void Render(ClTransition* transition, OwnedFrame& frame, double progress) {
    PictureStage a(m_a), b(m_b);
    RenderAt(transition, frame, a, b, progress);
  }

  int m_width = 0, m_height = 0;
  ClBitmap m_a, m_b;
};

}  // namespace testmesh
