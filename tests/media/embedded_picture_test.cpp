/*
 * Checks that an embedded picture is read back alike whether its node holds typed values, text or
 * XML attributes. Each table row fills a fresh node through its own function, then Read collects
 * bytes, size and format from it. What was read is written to a second node, where the value types
 * must be the typed ones whatever the source was. A last test reads directly from an XML store.
 */
#include "media/embedded_picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/store/base64.h"
#include "core/store/store_node.h"
#include "core/store/xml_store.h"
#include "imaging/bitmap.h"
#include "support/media_fixture.h"

using testmedia::Document;
using testmedia::MediaTest;

namespace {

// Fifteen bytes with JPEG start and end marks but no decodable image: the tests compare bytes and
// never decode them.
const testimg::Bytes kFile = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFF, 0xD9};

std::string Base64(const testimg::Bytes& bytes) {
  ClBase64 codec;
  return codec.Encode(bytes.data(), static_cast<DWORD>(bytes.size()));
}

TEST_F(MediaTest, EmbeddedPictureBytesReadInEveryFormTheyWereStoredIn) {
  struct Case {
    const char* what;
    std::function<void(CTAFStoreNode*)> store;
    bool found;
    size_t size;
    int format;
  };
  const DWORD size = static_cast<DWORD>(kFile.size());
  const Case cases[] = {
      {"typed values",
       [&](CTAFStoreNode* node) {
         node->SetDword("FreeImageFormat", BITMAP_FILE_JPEG);
         node->SetDword("OrigImgSize", size);
         node->SetBinary("OrigImgData", kFile.data(), size);
       },
       true, kFile.size(), BITMAP_FILE_JPEG},
      {"number and bytes as text (a raw copy from XML)",
       [&](CTAFStoreNode* node) {
         node->SetString("FreeImageFormat", "2");
         node->SetString("OrigImgSize", std::to_string(size).c_str());
         node->SetString("OrigImgData", Base64(kFile).c_str());
       },
       true, kFile.size(), BITMAP_FILE_JPEG},
      {"a size far beyond the bytes",
       [&](CTAFStoreNode* node) {
         // The stated size is only an upper limit: the 15 stored bytes win, so Read must not trust
         // this number when it copies.
         node->SetDword("OrigImgSize", 0xFFFFFFF0u);
         node->SetBinary("OrigImgData", kFile.data(), size);
       },
       true, kFile.size(), BITMAP_FILE_UNKNOWN},
      {"a smaller size keeps its bytes only",
       [&](CTAFStoreNode* node) {
         // Here the stated size is the smaller one, so 4 of the 15 bytes are kept and the block is
         // 4 + 8 = 12 bytes long.
         node->SetDword("OrigImgSize", 4);
         node->SetBinary("OrigImgData", kFile.data(), size);
       },
       true, 4, BITMAP_FILE_UNKNOWN},
      {"no bytes", [&](CTAFStoreNode* node) { node->SetDword("OrigImgSize", size); }, false, 0, BITMAP_FILE_UNKNOWN},
      {"text that is no Base64",
       [&](CTAFStoreNode* node) {
         node->SetDword("OrigImgSize", size);
         // The percent sign is outside the Base64 alphabet, so no bytes result and Read fails
         // although a size is present.
         node->SetString("OrigImgData", "%%%%");
       },
       false, 0, BITMAP_FILE_UNKNOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Document document(Path("picture.taf"));
    CTAFNodeRef node(document.Root()->CreateKey("Entry"));
    c.store(node.get());
    ClEmbeddedPicture picture;
    // The 8 asks for extra room behind the picture: the block grows to 15 + 8 = 23 bytes, while
    // picture.size still counts the picture alone.
    ASSERT_EQ(picture.Read(node.get(), 8), c.found);
    if (!c.found) continue;
    EXPECT_EQ(picture.size, c.size);
    EXPECT_EQ(picture.format, c.format);
    ASSERT_EQ(picture.block.size(), c.size + 8);
    EXPECT_EQ(testimg::Bytes(picture.block.begin(), picture.block.begin() + c.size),
              testimg::Bytes(kFile.begin(), kFile.begin() + c.size));
    // Written again, the values have their types.
    CTAFNodeRef copy(document.Root()->CreateKey("Copy"));
    ASSERT_TRUE(picture.Write(copy.get()));
    EXPECT_EQ(copy->GetValueType("OrigImgSize"), DWORD{kStoreDword});
    EXPECT_EQ(copy->GetValueType("OrigImgData"), DWORD{kStoreBinary});
    // An unknown format is left out instead of being stored as a number, so a reader finds the
    // value missing.
    EXPECT_EQ(copy->ValueExists("FreeImageFormat") != 0, c.format != BITMAP_FILE_UNKNOWN);
  }
}

TEST_F(MediaTest, EmbeddedPictureBytesOfAnXmlNodeReadAsBytes) {
  CTAFXmlStore* xml = new CTAFXmlStore(1);
  // Attributes hold only text, so the size arrives as "15" and the bytes as Base64; Read has to
  // convert both.
  const std::string text = "<Entry FreeImageFormat=\"2\" OrigImgSize=\"" + std::to_string(kFile.size()) +
                           "\" OrigImgData=\"" + Base64(kFile) + "\"/>";
  ASSERT_TRUE(xml->OpenText(text.c_str(), 0, nullptr));
  ClEmbeddedPicture picture;
  ASSERT_TRUE(picture.Read(xml));
  // Without a second argument no extra room is added, so the whole block can be compared with the
  // file.
  EXPECT_EQ(testimg::Bytes(picture.block.begin(), picture.block.end()), kFile);
  EXPECT_EQ(picture.format, BITMAP_FILE_JPEG);
  xml->Release();
}

}  // namespace
