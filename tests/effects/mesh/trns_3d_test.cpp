/*
 * Builds mesh transitions from small pieces of XML text, renders them over two scenes and checks
 * the resulting pixels, and in places the list of surfaces. Object describes one surface, Node
 * joins the surfaces with a background number, Make turns that into a transition and TransitionRef
 * holds it for the test. Tests that compare with m_a or m_b call LoadPhotos first. SamePixels is
 * used where the result must be exact, Psnr where resampling may shift values a little.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "core/store/store_file.h"
#include "effects/effect_pictures.h"
#include "effects/mesh/bent_surfaces.h"
#include "mesh_fixture.h"
#include "show/project.h"

using namespace testmesh;

namespace {

class Trns3D : public MeshTest {};

// With B as the background, any gap in the surface would let B through and pull the PSNR against A
// down.
TEST_F(Trns3D, ADefaultRectangleOverSceneBFillsTheFrameWithA) {
  LoadPhotos(1280, 720);
  TransitionRef t(Make(Node(Object(0, "Rectangle"), 1)));
  OwnedFrame frame(1280, 720, ClTime());
  Render(t.transition, frame, 0.5);
  EXPECT_GE(Psnr(frame.Picture(), m_a), 40.0);
}

TEST_F(Trns3D, TheBackFaceOfTheFrameItselfShowsUnmirroredWithFlipImage) {
  LoadPhotos(1280, 720);
  // Half a turn about the second axis makes the back face the camera. The back shows B, and since
  // the turn swaps left and right, B appears mirrored unless FlipImage undoes it.
  const std::string turned = Static("Orientation", "0 3.14159265358979 0");
  TransitionRef flipped(Make(Node(Object(0, "Rectangle", "FlipImage=\"1\"", turned), 1)));
  OwnedFrame frame(1280, 720, ClTime());
  Render(flipped.transition, frame, 0.5);
  EXPECT_GE(Psnr(frame.Picture(), m_b), 35.0);

  TransitionRef plain(Make(Node(Object(0, "Rectangle", "", turned), 1)));
  OwnedFrame mirroredFrame(1280, 720, ClTime());
  Render(plain.transition, mirroredFrame, 0.5);
  ClBitmap mirrored(1280, 720, TPL_FORMAT_BGRA);
  ASSERT_EQ(RotateImage(&mirrored, &m_b, ROTATE_MIRROR_X), 1);
  EXPECT_GE(Psnr(mirroredFrame.Picture(), mirrored), 35.0);
  // The upper bound proves that the picture really is mirrored: the unflipped surface must not
  // resemble B as it stands.
  EXPECT_LT(Psnr(mirroredFrame.Picture(), m_b), 20.0);
  mirrored.Free();

  // Half opaque: the surface mixed over the frame as it was (B).
  TransitionRef half(Make(Node(Object(0, "Rectangle", "FlipImage=\"1\"", turned + Static("Alpha", "0.5")), 1)));
  OwnedFrame halfFrame(1280, 720, ClTime());
  Render(half.transition, halfFrame, 0.5);
  ClBitmap expected(1280, 720, TPL_FORMAT_BGRA);
  // The weight runs to 4096, so 2048 is the Alpha of 0.5. The picture mixed over B is the opaque
  // flipped surface still held in frame from the first render.
  ASSERT_EQ(TPLMixImages(&expected, &m_b, &frame.Picture(), 2048, 0), TPL_OK);
  EXPECT_TRUE(SamePixels(halfFrame.Picture(), expected));
  expected.Free();
}

TEST_F(Trns3D, AnImageOffsetOfOneHalfStretchesTheRightHalfOverTheSurface) {
  LoadPhotos(320, 180);
  TransitionRef t(Make(Node(Object(0, "Rectangle", "", Static("ImageOffset", "0.5 0")), 1)));
  OwnedFrame frame(320, 180, ClTime());
  Render(t.transition, frame, 0.5);
  ClBitmap expected(320, 180, TPL_FORMAT_BGRA);
  // An offset of 0.5 skips 0.5 * 320 = 160 columns, so columns 160 to 319 are what the surface
  // spreads over its full width.
  const TPLImage right = SubView(m_a, 160, 0, 160, 180);
  ASSERT_EQ(TPLScalePixels(&expected, &right), TPL_OK);
  // The four pixels along each edge are left out, so that sampling at the border does not decide
  // the result.
  EXPECT_GE(Psnr(frame.Picture(), expected, 4, 4, 316, 176), 30.0);
  expected.Free();
}

TEST_F(Trns3D, AHalfSizeSurfaceShowsTheChosenBackgroundAroundIt) {
  LoadPhotos(320, 180);
  ClProject project;
  project.SetBackgroundColor(ClRgb(0, 0, 255, 255));
  // A FrontSurface of -1 gives a plain face instead of a scene. At half size it covers columns 80
  // to 240 and rows 45 to 135, so the four points probed below all lie outside it.
  const std::string half = Object(0, "Rectangle", "FrontSurface=\"-1\"", Static("Dimension", "0.5 0.5"));
  struct Case {
    int background;
    const ClBitmap* around;  // null: the project's blue
  };
  // Backgrounds 0 and 1 are the scenes A and B. A number that names neither, -1 as well as 7, must
  // fall back to the project's colour.
  for (const Case& c : {Case{-1, nullptr}, Case{0, &m_a}, Case{1, &m_b}, Case{7, nullptr}}) {
    SCOPED_TRACE(c.background);
    TransitionRef t(Make(Node(half, c.background), project.GetResourceManager()));
    OwnedFrame frame(320, 180, ClTime());
    // The green belongs to none of the expected backgrounds, so a transition that left the frame
    // uncleared would show it at the probed points.
    ASSERT_EQ(TPLFillImage(&frame.Frame().GetImage(), 0xFF00FF00u, TPL_COLOR_RGBA), TPL_OK);  // stale pixels
    Render(t.transition, frame, 0.5);
    // The white face in the middle (shading of intensity 0 takes 1/256),
    // the background in a band round the edge.
    EXPECT_GE(frame.Pixel(160, 90)[0], 254);
    EXPECT_GE(frame.Pixel(160, 90)[1], 254);
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{300, 20}, std::pair{40, 170}, std::pair{314, 174}}) {
      const uint8_t* p = frame.Pixel(x, y);
      if (c.around) {
        const uint8_t* q = c.around->pixels + y * c.around->stride + x * 4;
        // Three bytes are compared, which leaves alpha out.
        EXPECT_EQ(std::memcmp(p, q, 3), 0) << x << "," << y;
      } else {
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(p[2], 0);
      }
    }
  }
}

TEST_F(Trns3D, TheFirstObjectIsDrawnLastAndAGapEndsTheList) {
  LoadPhotos(320, 180);
  // Object3 is missing: Object4, a white face over everything, never loads.
  const std::string objects =
      Object(0, "Rectangle", "FrontSurface=\"-1\"", Static("Dimension", "0.25 0.25") + Static("Color", "1 0 0")) +
      Object(1, "Rectangle", "FrontSurface=\"-1\"", Static("Dimension", "0.75 0.75") + Static("Color", "0 1 0")) +
      Object(2, "Rectangle", "FrontSurface=\"-1\"", Static("Color", "0 0 1")) +
      Object(4, "Rectangle", "FrontSurface=\"-1\"");
  TransitionRef t(Make(Node(objects)));
  int count = 0;
  // A transition that failed to load gives a null start here, and so a count of 0 instead of a
  // call through a null pointer.
  for (ClSurface3D* s = t.transition ? static_cast<ClTrns3D*>(t.transition)->GetGroup().GetFirst() : nullptr; s;
       s = s->GetNext()) {
    ++count;
  }
  EXPECT_EQ(count, 3);
  OwnedFrame frame(320, 180, ClTime());
  Render(t.transition, frame, 0.5);
  // Red in the middle, green around it, blue at the edge (B, G, R bytes).
  for (const auto& [x, y, channel] : {std::tuple{160, 90, 2}, std::tuple{60, 40, 1}, std::tuple{10, 10, 0}}) {
    const uint8_t* p = frame.Pixel(x, y);
    // Each channel must be bright exactly when it is the expected one, so this also fails when
    // another colour shows through.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i] >= 254, i == channel) << x << "," << y;
  }
}

TEST_F(Trns3D, SurfacesRoundTripThroughBothStoresAndRenderAlike) {
  LoadPhotos(256, 144);
  // The render at 0.4 falls between the two keys, so times, values and track type must all survive
  // the store for the pixels to match.
  const std::string keys =
      "<Orientation Type=\"Linear\"><Key0 Time=\"0\" Value=\"0 0 0\"/><Key1 Time=\"1\" Value=\"0.3 0.6 0.1\"/>"
      "</Orientation>";
  const std::string objects =
      Object(0, "Rectangle", "ShadingDirection=\"2\"",
             Static("Dimension", "0.4 0.4") + Static("ShadingIntensity", "0.7") + keys) +
      Object(1, "Flag", "NumWaves=\"3\"", Static("Degree", "0.5") + Static("Dimension", "0.5 0.5")) +
      Object(2, "Curtain", "Axis=\"1\" NumQuads=\"6\"", Static("Degree", "0.4")) +
      Object(3, "Cylinder", "ReversedZ=\"1\"", Static("Degree", "0.3") + Static("Position", "0.3 0.5 0.2")) +
      Object(4, "PagePeel", "Roll=\"1\" Centered=\"1\"", Static("Degree", "0.4") + Static("AxisAngle", "0.7"));
  TransitionRef original(Make(Node(objects, 0)));
  ASSERT_NE(original.transition, nullptr);
  // A curtain whose Degree was only ever a static value is stored all the same.
  auto* curtain = new ClSurfaceCurtain(&static_cast<ClTrns3D*>(original.transition)->GetGroup());
  curtain->GetDegree().SetStaticValue(0.6);
  // Appended last, the curtain becomes the sixth surface and is saved as Object5.
  static_cast<ClTrns3D*>(original.transition)->GetGroup().AppendObject(curtain);
  // The group goes on using the curtain for the renders and saves below, so this gives up only the
  // test's own reference.
  curtain->Release();

  OwnedFrame expected(256, 144, ClTime());
  Render(original.transition, expected, 0.4);
  OwnedFrame again(256, 144, ClTime());
  Render(original.transition, again, 0.4);
  // Two renders of the same transition must agree exactly, or the exact comparisons with the
  // reloaded ones would prove nothing.
  ASSERT_TRUE(SamePixels(again.Picture(), expected.Picture()));
  const char* names[] = {"Rectangle", "Flag", "Curtain", "Cylinder", "PagePeel", "Curtain"};
  for (const DWORD kind : {kStoreTagXML, kStoreTagTAF}) {
    SCOPED_TRACE(kind == kStoreTagXML ? "xml" : "container");
    const std::string path = Path(kind == kStoreTagXML ? "saved.xml" : "saved.taf");
    {
      // The block ends the life of the writing store before the same path is opened for reading.
      CTAFStoreFile saved;
      ASSERT_TRUE(saved.Create(path.c_str(), kind, 1, "SceneTrns"));
      original->Save(saved.GetRoot());
      ASSERT_TRUE(saved.Close());
    }
    CTAFStoreFile reopened(path.c_str());
    ASSERT_TRUE(reopened.GetRoot());
    for (int i = 0; i < 6; ++i) {
      CTAFNodeRef child(reopened.GetRoot()->OpenChild(("Object" + std::to_string(i)).c_str()));
      ASSERT_TRUE(child);
      if (kind == kStoreTagXML) {
        char type[32] = {};
        child->GetString("Type", type, sizeof(type), "");
        EXPECT_STREQ(type, names[i]);
      } else {
        // The container stores the kind as a number, 1 for Rectangle up to 5 for PagePeel in the
        // order of names. The sixth object is a second curtain, hence 3 again.
        EXPECT_EQ(child->GetDword("Type", 0), DWORD(i == 5 ? 3 : i + 1));
      }
    }
    TransitionRef loaded(CreateTransition(reopened.GetRoot(), &m_resources));
    int kinds[6] = {}, count = 0;
    // The bound of six keeps the writes inside kinds.
    for (ClSurface3D* s = static_cast<ClTrns3D*>(loaded.transition)->GetGroup().GetFirst(); s && count < 6;
         s = s->GetNext()) {
      kinds[count++] = s->GetKind();
    }
    EXPECT_EQ(count, 6);
    EXPECT_EQ(kinds[5], SURFACE_CURTAIN);
    OwnedFrame frame(256, 144, ClTime());
    Render(loaded.transition, frame, 0.4);
    EXPECT_TRUE(SamePixels(frame.Picture(), expected.Picture()));
  }
}

TEST_F(Trns3D, ATransitionWithoutSurfacesIsACrossDissolve) {
  LoadPhotos(160, 90);
  // Neither type name yields a surface, so the group stays empty although the node has object
  // entries.
  TransitionRef t(Make(Node(Object(0, "Invalid") + Object(1, "Spiral"))));
  OwnedFrame frame(160, 90, ClTime());
  Render(t.transition, frame, 0.25);
  ClBitmap expected(160, 90, TPL_FORMAT_BGRA);
  // Progress 0.25 on the scale of 4096 is a weight of 1024, and the dissolve must match that mix
  // to the pixel.
  ASSERT_EQ(TPLMixImages(&expected, &m_a, &m_b, 1024, 0), TPL_OK);
  EXPECT_TRUE(SamePixels(frame.Picture(), expected));
  expected.Free();
}

TEST_F(Trns3D, ACameraDistanceOfZeroOrLessIsTheDefaultAndASurfaceBehindTheCameraIsNotDrawn) {
  LoadPhotos(160, 90);
  OwnedFrame reference(160, 90, ClTime());
  // The tilt puts the corners at different depths, so a different camera distance would change the
  // picture. A flat surface at z = 0 would hide the difference.
  TransitionRef plain(Make(Node(Object(0, "Rectangle", "", Static("Orientation", "0.2 0.4 0")), 1)));
  Render(plain.transition, reference, 0.5);
  for (const char* distance : {"0", "-2"}) {
    // CameraDistance is added after the object's closing text, so it belongs to the transition and
    // not to the surface.
    TransitionRef t(Make(
        Node(Object(0, "Rectangle", "", Static("Orientation", "0.2 0.4 0")) + Static("CameraDistance", distance), 1)));
    OwnedFrame frame(160, 90, ClTime());
    Render(t.transition, frame, 0.5);
    EXPECT_TRUE(SamePixels(frame.Picture(), reference.Picture())) << distance;
  }
  // The camera stands four widths before z = 0; a surface five widths
  // nearer lies behind it, one half turned has a corner behind it.
  for (const char* where : {"0.5 0.5 -5", "0.5 0.5 -3.9"}) {
    // At -3.9 the centre is 0.1 in front of the camera at -4. Turned by 1.2, half the width
    // reaches 0.5 * sin 1.2 = 0.47 in depth, so one side ends up at about -4.37, behind the
    // camera.
    const std::string turned = std::string(where) == "0.5 0.5 -5" ? "" : Static("Orientation", "0 1.2 0");
    TransitionRef t(Make(Node(Object(0, "Rectangle", "", Static("Position", where) + turned), 1)));
    OwnedFrame frame(160, 90, ClTime());
    Render(t.transition, frame, 0.5);
    // One corner behind the camera is enough to drop the whole surface: the frame must be B
    // exactly, with no part of A drawn.
    EXPECT_TRUE(SamePixels(frame.Picture(), m_b)) << where;
  }
}

TEST_F(Trns3D, FlatBentSurfacesFillTheFrameWithA) {
  LoadPhotos(1280, 720);
  for (const char* type : {"Flag", "Cylinder", "Curtain", "PagePeel"}) {
    SCOPED_TRACE(type);
    // Degree is written out even though it is 0, because a bent surface without one does not load.
    TransitionRef t(Make(Node(Object(0, type, "", Static("Degree", "0")), 1)));
    OwnedFrame frame(1280, 720, ClTime());
    Render(t.transition, frame, 0.5);
    EXPECT_GE(Psnr(frame.Picture(), m_a), 35.0);
  }
}

// A surface that fails to load is skipped and the next one is still read, unlike a missing number,
// which ends the list.
TEST_F(Trns3D, ABentSurfaceWithoutDegreeDoesNotLoad) {
  TransitionRef t(Make(Node(Object(0, "Curtain", "Axis=\"1\"") + Object(1, "Curtain", "", Static("Degree", "0.2")))));
  ClSurface3D* first = static_cast<ClTrns3D*>(t.transition)->GetGroup().GetFirst();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetNext(), nullptr);
  // The first curtain asked for axis 1, so an axis of 0 shows that the survivor is the second.
  EXPECT_EQ(static_cast<ClSurfaceCurtain*>(first)->GetAxis(), 0);
}

TEST_F(Trns3D, ACylinderRolledOnceShowsItsNearSideOverItsFarSide) {
  LoadPhotos(640, 360);
  // Front A, back B: the far half of the roll faces away and shows B.
  TransitionRef t(Make(Node(Object(0, "Cylinder", "", Static("Degree", "1")), 1)));
  OwnedFrame frame(640, 360, ClTime());
  Render(t.transition, frame, 0.5);
  // The rectangle of 20 by 60 pixels lies about the frame's centre, where both halves of the roll
  // overlap. Drawn in the wrong order, the far half would put B here.
  EXPECT_GE(Psnr(frame.Picture(), m_a, 310, 150, 330, 210), 30.0);
}

TEST_F(Trns3D, FieldsDrawIntoTheirOwnRows) {
  LoadPhotos(320, 180);
  TransitionRef t(Make(Node(Object(0, "Rectangle"), 1)));
  // An interlaced frame: the even field, then the odd one, into one buffer.
  ClBitmap buffer(320, 180, TPL_FORMAT_BGRA);
  for (const int kind : {FRAME_EVEN_FIELD, FRAME_ODD_FIELD}) {
    TPLImage field{};
    // The odd field starts one row down and both step two rows at a time, so row y of a field
    // lands on buffer row 2y or 2y + 1.
    uint8_t* first = buffer.pixels + (kind == FRAME_ODD_FIELD ? buffer.stride : 0);
    ASSERT_EQ(TPLInitImage(&field, 320, 90, TPL_FORMAT_BGRA, 2 * buffer.stride, first), TPL_OK);
    ClFrame frame(field, ClTime(), kind, 1.0f);
    ClSceneRenderRequest request;
    request.frame = &frame;
    request.progress = 0.5;
    class FieldStage : public ClSceneStage {
     public:
      explicit FieldStage(const ClBitmap& picture) : m_picture(picture) {}
      void Render(ClSceneRenderRequest* r) override {
        // The field's rows of the whole picture, as a scene draws a field.
        TPLImage& target = r->frame->GetImage();
        const int odd = r->frame->GetKind() == FRAME_ODD_FIELD ? 1 : 0;
        // Row 10 of the field, for example, is row 20 of the picture in the even field and row 21
        // in the odd one.
        for (int y = 0; y < target.height; ++y) {
          std::memcpy(target.pixels + y * target.stride, m_picture.pixels + (2 * y + odd) * m_picture.stride,
                      static_cast<size_t>(target.width) * 4);
        }
      }
      int GetStageId() override { return STAGE_ID_SCENE; }

     private:
      const ClBitmap& m_picture;
    };
    FieldStage a(m_a), b(m_b);
    t->Render(&request, &a, &b);
  }
  // The two fields together must give the whole picture. A surface drawn without regard to the
  // field's offset would be shifted against these rows.
  EXPECT_GE(Psnr(buffer, m_a), 35.0);
  buffer.Free();
}

}  // namespace
