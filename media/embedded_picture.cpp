/*
 * Keeps a picture inside a store node as three values: format, size and bytes. Read empties the
 * object, bounds its buffer by the stored value's size, and fetches the bytes through
 * ReadStoredBytes, which handles both binary and Base64 text. Write stores the same three values
 * back. The block may be longer than the picture, since the caller can ask for padding; size
 * counts the picture's bytes alone.
 */
#include "media/embedded_picture.h"

#include <cstdint>
#include <new>

#include "core/exception.h"
#include "core/store/base64.h"
#include "core/store/store_node.h"
#include "core/store/value_text.h"
#include "imaging/bitmap.h"

namespace {

constexpr char kFormatName[] = "FreeImageFormat";
constexpr char kSizeName[] = "OrigImgSize";
constexpr char kDataName[] = "OrigImgData";
// Room for the longest number text.
constexpr DWORD kNumberTextSize = 32;

// A number value, also when it is stored as its text.
bool ReadNumber(CTAFStoreNode* node, const char* name, int64_t& value) {
  if (!node->ValueExists(name)) return false;
  if (node->GetValueType(name) == kStoreString) {
    char text[kNumberTextSize] = "";
    return node->GetString(name, text, sizeof text, nullptr) >= 0 && value_text::ParseInteger(text, value);
  }
  DWORD number = 0;
  // Anything but a full four-byte result counts as no number, and value is left untouched.
  if (node->GetValue(kStoreDword, name, &number, sizeof number, nullptr) != static_cast<int>(sizeof number)) {
    return false;
  }
  value = number;
  return true;
}

}  // namespace

// Returns the number of bytes written to out, with failed text reads and decodes giving -1. A
// string value is decoded as Base64 only outside XML nodes; in XML nodes GetBinary is used
// whatever the value's type.
int ReadStoredBytes(CTAFStoreNode* node, const char* name, BYTE* out, DWORD capacity) {
  if (node->GetTypeTag() != kStoreTagXML && node->GetValueType(name) == kStoreString) {
    const int textSize = node->GetValueSize(name);
    if (textSize <= 0) return -1;
    std::vector<char> text;
    try {
      text.resize(static_cast<size_t>(textSize) + 1);
    } catch (const std::bad_alloc&) {
      throw ClErrOutOfMemory();
    }
    if (node->GetString(name, text.data(), static_cast<DWORD>(text.size()), nullptr) < 0) return -1;
    ClBase64 codec;
    // Goes into the codec as the room in out and comes back as the decoded length.
    DWORD decoded = capacity;
    if (!codec.Decode(text.data(), out, &decoded)) return -1;
    return static_cast<int>(decoded);
  }
  return node->GetBinary(name, out, capacity, nullptr);
}

bool ClEmbeddedPicture::Read(CTAFStoreNode* node, DWORD padding) {
  // Cleared first, so that every false return, and an exception too, leaves an empty picture
  // instead of the previous one.
  block.clear();
  size = 0;
  format = BITMAP_FILE_UNKNOWN;
  if (!node || !node->ValueExists(kDataName)) return false;
  // The stored value's size bounds the bytes it holds in every form (text
  // is longer than the bytes it stands for), whatever size the file claims.
  const int stored = node->GetValueSize(kDataName);
  if (stored <= 0) return false;
  DWORD capacity = static_cast<DWORD>(stored);
  int64_t claimed = 0;
  // The claimed size can only lower the limit: with 1368 stored, a claim of 1000 gives 1000, while
  // a claim of 5000, 0 or none leaves 1368.
  if (ReadNumber(node, kSizeName, claimed) && claimed > 0 && claimed < capacity) capacity = static_cast<DWORD>(claimed);
  std::vector<BYTE> bytes;
  try {
    bytes.resize(static_cast<size_t>(capacity) + padding);
  } catch (const std::bad_alloc&) {
    throw ClErrOutOfMemory();
  }
  const int read = ReadStoredBytes(node, kDataName, bytes.data(), capacity);
  if (read <= 0) return false;
  // Cuts the buffer to what was really read but keeps room for the padding: 1024 bytes read with a
  // padding of 16 leave a block of 1040 and a size of 1024.
  bytes.resize(static_cast<size_t>(read) + padding);
  int64_t storedFormat = 0;
  if (ReadNumber(node, kFormatName, storedFormat)) format = static_cast<int>(storedFormat);
  block.swap(bytes);
  size = static_cast<DWORD>(read);
  return true;
}

bool ClEmbeddedPicture::Write(CTAFStoreNode* node) const {
  // An empty picture is refused, as is a size larger than the block, which would make SetBinary
  // read past its end.
  if (!node || size == 0 || block.size() < size) return false;
  // Without a stored format the reader detects it from the bytes.
  if (format == BITMAP_FILE_UNKNOWN) {
    // Removes a format left by an earlier picture, which would otherwise be read as that of the
    // new bytes.
    node->DeleteValue(kFormatName);
  } else if (!node->SetDword(kFormatName, static_cast<DWORD>(format))) {
    return false;
  }
  // Only size bytes are stored, so the padding never reaches the node.
  return node->SetDword(kSizeName, size) && node->SetBinary(kDataName, block.data(), size);
}

bool ClEmbeddedPicture::MayHoldUnreadBytes(CTAFStoreNode* node) {
  // Judges by type and size alone and reads no bytes. Base64 text and XML nodes give false.
  return node && node->GetTypeTag() != kStoreTagXML && node->GetValueType(kDataName) == kStoreBinary &&
         node->GetValueSize(kDataName) > 0;
}

bool ClEmbeddedPicture::WriteWithoutBytes(CTAFStoreNode* node) {
  if (!node) return false;
  // The format goes as well, since it would describe bytes that are no longer there.
  node->DeleteValue(kFormatName);
  return node->SetDword(kSizeName, 0) && node->SetBinary(kDataName, nullptr, 0);
}
