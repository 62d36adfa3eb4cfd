/*
 * Checks that pictures survive being written into a store node and read back, as raw rows and as
 * PNG, in both store kinds, and that bad nodes are rejected. Document supplies a new store file
 * with one child node, SaveNode fills that node from a bitmap descriptor, and LoadNode or LoadKey
 * builds a second bitmap whose rows SameRows compares with the source. Loaded bitmaps are held in
 * Owned, which frees them, while plain ClBitmap descriptors borrow a Picture's pixels. Nodes must
 * be released before their file is closed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/exception.h"
#include "core/store/store_file.h"
#include "core/store/xml_store.h"
#include "imaging/bitmap.h"
#include "support/image_files.h"
#include "support/pictures.h"

using testimg::Picture;

namespace {

// A fresh document of either kind, its root and a child node for the picture.
struct Document {
  explicit Document(DWORD kind) {
    path = testimg::TempPath(kind == kStoreTagTAF ? "picture_nodes.taf" : "picture_nodes.xml");
    // A file left by an earlier run would otherwise still be there when Create runs; the result is
    // ignored because having nothing to remove is the normal case.
    remove(path.c_str());
    EXPECT_TRUE(file.Create(path.c_str(), kind, 1, "Pictures"));
    node = file.GetRoot()->CreateKey("Image");
  }
  ~Document() {
    // The node goes before its file closes. It is null when a test has already released it in
    // order to reopen the file.
    if (node) node->Release();
    file.Close();
  }
  std::string path;
  CTAFStoreFile file;
  CTAFStoreNode* node = nullptr;
};

// Frees the pixels at the end of the scope, also when a failed ASSERT leaves the test early.
struct Owned : ClBitmap {
  ~Owned() { Free(); }
};

// Compares only the bytes a row uses, so padding and stride may differ between the two. Offsets
// are y * stride, which also walks upwards through memory when a stride is negative.
bool SameRows(const TPLImage& a, const TPLImage& b) {
  if (a.format != b.format || a.width != b.width || a.height != b.height) return false;
  const int64_t used = TPLRowBytes(a.format, a.width);
  for (int y = 0; y < a.height; ++y) {
    if (memcmp(a.pixels + y * a.stride, b.pixels + y * b.stride, used) != 0) return false;
  }
  return true;
}

}  // namespace

TEST(BitmapNode, RawRoundTrips) {
  for (DWORD kind : {kStoreTagTAF, kStoreTagXML}) {
    for (int format : {TPL_FORMAT_BGRA, TPL_FORMAT_BGR, TPL_FORMAT_GRAY, TPL_FORMAT_YUY2}) {
      SCOPED_TRACE(testing::Message() << kind << " format " << format);
      Document doc(kind);
      Picture source = Picture(7, 5, format).Randomize(30 + format);
      ClBitmap descriptor(source);
      ASSERT_TRUE(descriptor.SaveNode(doc.node, 0, 0));
      // The defaults 99 and 77 are returned only if the value is absent: here 99 would fail the
      // test, while on the next line getting 77 back proves that no Compression value was written.
      EXPECT_EQ(doc.node->GetDword("Format", 99), DWORD(format));
      EXPECT_EQ(doc.node->GetDword("Compression", 77), 77u) << "raw nodes carry no compression";
      Owned back;
      ASSERT_TRUE(back.LoadNode(doc.node, nullptr));
      // The loaded copy gets the default stride for its format, whatever the source's stride was.
      EXPECT_EQ(back.stride, TPLDefaultStride(format, 7));
      EXPECT_TRUE(SameRows(back, source));
    }
  }
}

TEST(BitmapNode, BottomUpAndPaddedPicturesAreStoredTopRowFirst) {
  Document doc(kStoreTagTAF);
  Picture padded = Picture(5, 4, TPL_FORMAT_BGRA, 12).Randomize(40);
  ClBitmap bottomUp(padded);
  // Row 0 of the descriptor becomes memory row 3, and the negative stride then steps back towards
  // row 0, so the same buffer is seen upside down.
  bottomUp.pixels += 3 * padded.stride;
  bottomUp.stride = -padded.stride;
  ASSERT_TRUE(bottomUp.SaveNode(doc.node, 0, 0));
  // 5 pixels × 4 bytes × 4 rows = 80 bytes: the row padding is not stored.
  EXPECT_EQ(doc.node->GetValueSize("Data"), 5 * 4 * 4);
  Owned back;
  ASSERT_TRUE(back.LoadNode(doc.node, nullptr));
  EXPECT_TRUE(SameRows(back, bottomUp));
}

TEST(BitmapNode, EncodedNodes) {
  // 32-bit PNG with varied alpha: lossless.
  FIBITMAP* rgba = testimg::MakePattern(9, 6, 32);
  const testimg::Bytes png = testimg::Encode(rgba, FIF_PNG);
  FreeImage_Unload(rgba);
  Owned picture;
  ASSERT_TRUE(picture.LoadMemory(png.data(), uint32_t(png.size()), -1, nullptr, ClRgb(0, 0, 0, 255)));
  // Filled in by the TAF pass of the loop and compared with the typed XML store's data size
  // further down.
  int containerDataSize = -1;
  for (DWORD kind : {kStoreTagTAF, kStoreTagXML}) {
    SCOPED_TRACE(testing::Message() << "store " << kind);
    Document doc(kind);
    ASSERT_TRUE(picture.SaveNode(doc.node, FIF_PNG, 0));
    EXPECT_EQ(doc.node->GetDword("Compression", 0), DWORD(FIF_PNG));
    EXPECT_EQ(doc.node->GetDword("Width", 0), 9u);
    EXPECT_EQ(doc.node->GetDword("Height", 0), 6u);
    // An encoded node records its encoding and size but no pixel format.
    EXPECT_FALSE(doc.node->ValueExists("Format"));
    if (kind == kStoreTagTAF) containerDataSize = doc.node->GetValueSize("Data");
    Owned back;
    ASSERT_TRUE(back.LoadNode(doc.node, nullptr));
    EXPECT_TRUE(SameRows(back, picture));

    // Through the file: closed and opened again.
    doc.node->Release();
    // Cleared so that Document's destructor does not release the node a second time.
    doc.node = nullptr;
    ASSERT_TRUE(doc.file.Close());
    ASSERT_TRUE(doc.file.Open(doc.path.c_str(), 1, nullptr));
    Owned reread;
    ASSERT_TRUE(reread.LoadKey(doc.file.GetRoot(), "Image", nullptr));
    EXPECT_TRUE(SameRows(reread, picture));
  }

  // The XML form with typed names knows the data's exact size.
  CTAFXmlStore* typed = new CTAFXmlStore(1);
  CTAFNodeRef typedRoot(typed);
  ASSERT_TRUE(typed->New("Pictures", CTAFXmlNode::kTypedNames));
  ASSERT_TRUE(picture.SaveNode(typed, FIF_PNG, 0));
  EXPECT_EQ(typed->GetValueSize("Data"), containerDataSize);
  Owned fromTyped;
  ASSERT_TRUE(fromTyped.LoadNode(typed, nullptr));
  EXPECT_TRUE(SameRows(fromTyped, picture));

  // A JPEG node decodes at the size held in its data, in the descriptor's format.
  Document doc(kStoreTagTAF);
  ASSERT_TRUE(picture.SaveNode(doc.node, FIF_JPEG, 90));
  // The node now claims 300 × 200 while the JPEG data still holds 9 × 6, so the checks below show
  // which of the two wins. Pixels are not compared because JPEG is lossy.
  doc.node->SetDword("Width", 300);
  doc.node->SetDword("Height", 200);
  Owned jpeg;
  jpeg.format = TPL_FORMAT_BGR;
  ASSERT_TRUE(jpeg.LoadNode(doc.node, nullptr));
  EXPECT_EQ(jpeg.width, 9);
  EXPECT_EQ(jpeg.height, 6);
  EXPECT_EQ(jpeg.format, TPL_FORMAT_BGR);
}

TEST(BitmapNode, UnreadableNodes) {
  Document doc(kStoreTagTAF);
  Picture source = Picture(4, 4, TPL_FORMAT_BGRA).Randomize(50);
  ASSERT_TRUE(ClBitmap(source).SaveNode(doc.node, 0, 0));
  Owned picture;
  // Gives the bitmap pixels first, so the first failing load below has something to free.
  ASSERT_TRUE(picture.LoadNode(doc.node, nullptr));

  const struct {
    const char* name;
    DWORD width, height, compression, format;
  } cases[] = {{"width 0", 0, 4, 0, 1},
               {"height 0", 4, 0, 0, 1},
               {"width 2^31", 0x80000000u, 4, 0, 1},
               {"bytes overflow", 0x7FFFFFFFu, 0x7FFFFFFFu, 0, 1},
               {"data too short", 5, 4, 0, 1},
               {"unknown format", 4, 4, 0, 9},
               {"not that encoding", 4, 4, FIF_JPEG, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets all four values, so none depends on the case before it; Data stays as first
    // saved.
    doc.node->SetDword("Width", c.width);
    doc.node->SetDword("Height", c.height);
    doc.node->SetDword("Compression", c.compression);
    doc.node->SetDword("Format", c.format);
    EXPECT_FALSE(picture.LoadNode(doc.node, nullptr));
    EXPECT_EQ(picture.pixels, nullptr) << "the old pixels are freed";
  }
  // Height is still 4 from the last case, so with Width and Compression made plausible again only
  // the lack of Data can make the load fail.
  doc.node->DeleteValue("Data");
  doc.node->SetDword("Width", 4);
  doc.node->SetDword("Compression", FIF_PNG);
  EXPECT_FALSE(picture.LoadNode(doc.node, nullptr));
  EXPECT_FALSE(picture.LoadNode(nullptr, nullptr));
  EXPECT_FALSE(ClBitmap().SaveNode(doc.node, 0, 0)) << "no pixels";
  EXPECT_FALSE(picture.SaveNode(nullptr, 0, 0));
  EXPECT_FALSE(picture.LoadKey(doc.file.GetRoot(), "Missing\\Node", nullptr));
}

TEST(BitmapNode, KeysAndPresetIcons) {
  const std::string path = testimg::TempPath("preset_with_icon.taf");
  remove(path.c_str());
  Picture icon = Picture(6, 3, TPL_FORMAT_BGRA).Randomize(60);
  {
    // The inner scope ends the writing store before the preset file opens the same path.
    CTAFStoreFile file;
    ASSERT_TRUE(file.Create(path.c_str(), kStoreTagTAF, 1, nullptr));
    CTAFStoreNode* node = file.GetRoot()->CreateKey("PresetIcon");
    ASSERT_TRUE(ClBitmap(icon).SaveNode(node, FIF_PNG, 0));
    node->Release();
    // The backslash separates key levels; LoadKey takes the same path further down.
    CTAFStoreNode* deeper = file.GetRoot()->CreateKey("Icons\\Large");
    ASSERT_TRUE(ClBitmap(icon).SaveNode(deeper, 0, 0));
    deeper->Release();
    file.Close();
  }
  CTAFPresetFile preset(path.c_str());
  Owned loaded;
  ASSERT_TRUE(preset.LoadPresetIcon(loaded));
  EXPECT_TRUE(SameRows(loaded, icon));
  Owned large;
  ASSERT_TRUE(large.LoadKey(preset.GetRoot(), "Icons\\Large", nullptr));
  EXPECT_TRUE(SameRows(large, icon));

  // Never created or opened, so there is no icon to find and the load must return false.
  CTAFStoreFile closed;
  Owned none;
  EXPECT_FALSE(closed.LoadPresetIcon(none));
}
