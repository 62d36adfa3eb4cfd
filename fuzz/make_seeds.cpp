// Writes the seeds of fuzz/corpus/ that are made by the program itself: a
// value-store document in both forms, small pictures in the formats the
// program reads and small shows of photos, one per shipped preset. Run by
// fuzz/make_seeds.sh; the output is committed.
#include <cstdio>
#include <string>

#include "core/buffer.h"
#include "core/store/store_file.h"
#include "imaging/bitmap.h"
#include "imaging/free_image.h"
#include "show_seeds.h"
#include "show_setup.h"

namespace {

const unsigned char kPayload[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Removes any earlier file first, then stores one value through each setter. Only a failed Create
// or Close makes it return false; the setters' outcomes are not looked at.
bool WriteDocument(const std::string& path, DWORD kind) {
  std::remove(path.c_str());
  CTAFStoreFile file;
  if (!file.Create(path.c_str(), kind, 1, "Show")) return false;
  CTAFStoreNode* root = file.GetRoot();
  root->SetString("Name", "Seed");
  root->SetDword("Count", 3);
  root->SetQword("Ticks", 27000000);
  root->SetDouble("Speed", 1.5);
  // Spelled out unit by unit with its own ending zero, so it does not depend on WCHAR being the
  // compiler's wchar_t.
  const WCHAR wide[] = {'W', 'i', 'd', 'e', 0};
  root->SetWString("Title", wide);
  root->SetBinary("Data", kPayload, sizeof kPayload);
  root->SetCompressed("Packed", kPayload, sizeof kPayload);
  // The child must be released once filled; a null one is skipped without failing the document.
  if (CTAFStoreNode* child = root->CreateKey("Slides\\First")) {
    child->SetDword("Duration", 5);
    child->Release();
  }
  return file.Close();
}

// Encodes into memory first, so a failed encode leaves the file at the path untouched.
bool WritePicture(const std::string& path, int format, bool alpha, int flags = 0) {
  ClBitmap picture(4, 3, alpha ? TPL_FORMAT_BGRA : TPL_FORMAT_BGR);
  if (!picture.HasPixels()) return false;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      // Rows are stride bytes apart, pixels 3 or 4: at 24 bits, x = 3 and y = 2 lie at 2 * stride
      // + 9.
      uint8_t* p = picture.pixels + y * picture.stride + x * (picture.bitsPerPixel / 8);
      // With x up to 3 and y up to 2 no channel leaves the byte range: 0 to 180 here, 255 down to
      // 175 for alpha.
      p[0] = uint8_t(60 * x);
      p[1] = uint8_t(80 * y);
      p[2] = uint8_t(200 - 30 * x);
      if (alpha) p[3] = uint8_t(255 - 40 * y);
    }
  ClBuffer buffer;
  const bool saved = picture.SaveMemory(buffer, format, flags);
  // Freed before the result is checked, so both outcomes release the pixels.
  picture.Free();
  if (!saved) return false;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(buffer.GetData(), 1, buffer.GetCount(), out) == buffer.GetCount();
  // fclose comes first in the test so that the file is closed even after a short write; it also
  // reports errors in flushing buffered bytes.
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  fuzz::StartShow();
  const std::string corpus = argv[1];
  bool ok = WriteDocument(corpus + "/store_container/show.tcla", kStoreTagTAF);
  // The call stands left of "&& ok", so each later seed is still written after a failure, while ok
  // stays false once any has failed.
  ok = WriteDocument(corpus + "/store_xml/show.xml", kStoreTagXML) && ok;
  const std::string images = corpus + "/image_memory/";
  ok = WritePicture(images + "rgb.jpg", FIF_JPEG, false) && ok;
  // Scans with blocks between them (fuzz/make_seeds.py).
  ok = WritePicture(images + "rgb-progressive.jpg", FIF_JPEG, false, JPEG_PROGRESSIVE) && ok;
  ok = WritePicture(images + "rgba.png", FIF_PNG, true) && ok;
  ok = WritePicture(images + "rgb.bmp", FIF_BMP, false) && ok;
  ok = WritePicture(images + "rgba.tif", FIF_TIFF, true) && ok;
  ok = WritePicture(images + "rgb.tga", FIF_TARGA, false) && ok;
  ok = WritePicture(corpus + "/exif/plain.jpg", FIF_JPEG, false) && ok;
  ok = WritePicture(corpus + "/exif/plain.tif", FIF_TIFF, false) && ok;
  ok = WritePicture(corpus + "/win_picture/rgb.bmp", FIF_BMP, false) && ok;
  ok = WritePicture(corpus + "/win_picture/rgba.png", FIF_PNG, true) && ok;
  ok = fuzz::WriteShowSeeds(corpus + "/project_draw") && ok;
  FreeImage_DeInitialise();
  return ok ? 0 : 1;
}
