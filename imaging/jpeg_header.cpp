#include "imaging/jpeg_header.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// After <cstdio>: the JPEG library's header names FILE.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/bound_math.h"

namespace {

// The picture library's JPEG source reads this many bytes at a time.
constexpr size_t kInputBytes = 4096;
// The coded data is walked in blocks of this many bytes.
constexpr size_t kWalkBytes = 16 * 1024;

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kStuffedZero = 0x00;
constexpr uint8_t kTemporary = 0x01;
constexpr uint8_t kFirstRestart = 0xD0;
constexpr uint8_t kLastRestart = 0xD7;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kDefineHuffman = 0xC4;
constexpr uint8_t kDefineArithmetic = 0xCC;
constexpr uint8_t kDefineQuantization = 0xDB;
constexpr uint8_t kDefineLines = 0xDC;
constexpr uint8_t kDefineRestart = 0xDD;
constexpr uint8_t kFirstApplication = 0xE0;
constexpr uint8_t kLastApplication = 0xEF;
constexpr uint8_t kComment = 0xFE;
constexpr uint8_t kExifBlock = kFirstApplication + 1;
// A JFIF extension block holding a thumbnail starts with this name.
constexpr char kJfifExtension[] = "JFXX";
constexpr size_t kJfifExtensionBytes = sizeof kJfifExtension;  // with its NUL
// A block's length counts its own two bytes.
constexpr uint64_t kLengthBytes = 2;
// The application and comment blocks the picture library keeps: the JPEG
// library keeps each in a list it walks to its end to add the next, so
// their cost grows with their count squared. Cameras and editors write
// tens (an ICC profile spans at most 255, its sequence number being one
// byte); a file of more is refused.
constexpr uint32_t kMostKeptBlocks = 4096;
// The scans of a picture: the decoder goes over every block of the picture
// at each one, so 2,000 scans of a large picture hold a load for a minute.
// Encoders write about a dozen, those that search for the smallest scan
// script a few dozen; the bound leaves a wide margin above them.
constexpr uint32_t kMostScans = 512;
// The markers the library does not know (reserved ones, hierarchical
// ones, extensions): the picture library lets it step over them (two
// bytes, no length) to the next marker. A bit error in the byte after a
// stuffed 0xFF gives one of them, mostly.
constexpr uint8_t kFirstReserved = 0x02;
constexpr uint8_t kLastReserved = 0xBF;
constexpr uint8_t kHierarchical = 0xDE;
constexpr uint8_t kExpandReference = 0xDF;
constexpr uint8_t kFirstExtension = 0xF0;
constexpr uint8_t kLastExtension = 0xFD;

// The picture library's source, over its handle: the same reads, a fake
// end-of-image marker once the file ends, and where in the file it is.
struct Source {
  jpeg_source_mgr pub;
  FreeImageIO* io;
  fi_handle handle;
  uint64_t start;  // the handle's position at the first byte
  uint64_t taken;  // bytes of the file read into the buffer
  bool startOfFile;
  ClJpegHeader* header;
  JOCTET buffer[kInputBytes];
};

Source* SourceOf(j_decompress_ptr info) { return reinterpret_cast<Source*>(info->src); }

// The handle position of the next byte the library takes.
uint64_t Position(const Source& source) {
  return source.start + source.taken - std::min<uint64_t>(source.pub.bytes_in_buffer, source.taken);
}

void InitSource(j_decompress_ptr info) { SourceOf(info)->startOfFile = true; }

boolean FillInput(j_decompress_ptr info) {
  Source* source = SourceOf(info);
  size_t read = source->io->read_proc(source->buffer, 1, kInputBytes, source->handle);
  if (read == 0) {
    if (source->startOfFile) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    source->buffer[0] = kMarkerPrefix;
    source->buffer[1] = kEndOfImage;
    read = 2;
  } else {
    source->taken += read;
  }
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = read;
  source->startOfFile = false;
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long bytes) {
  if (bytes <= 0) return;
  jpeg_source_mgr* source = info->src;
  while (static_cast<size_t>(bytes) > source->bytes_in_buffer) {
    bytes -= static_cast<long>(source->bytes_in_buffer);
    FillInput(info);
  }
  source->next_input_byte += bytes;
  source->bytes_in_buffer -= static_cast<size_t>(bytes);
}

void TermSource(j_decompress_ptr) {}

uint8_t TakeByte(j_decompress_ptr info) {
  if (info->src->bytes_in_buffer == 0) FillInput(info);
  --info->src->bytes_in_buffer;
  return *info->src->next_input_byte++;
}

// Whether a block makes the picture library decode another picture: an
// Exif block, or a JFIF extension (an application block 0 whose data
// starts with the name "JFXX"). `rest` is the block's length less its
// own two bytes; the name, when read through `next`, is taken off it.
template <typename NextByte>
bool IsThumbnailBlock(int marker, uint64_t* rest, NextByte next) {
  if (marker == kExifBlock) return true;
  if (marker != kFirstApplication || *rest < kJfifExtensionBytes) return false;
  char name[kJfifExtensionBytes] = {};
  for (char& c : name) {
    uint8_t byte = 0;
    if (!next(&byte)) return false;
    c = static_cast<char>(byte);
  }
  *rest -= kJfifExtensionBytes;
  return memcmp(name, kJfifExtension, kJfifExtensionBytes) == 0;
}

// Counts an application or comment block as the library meets it, and
// notes it when it is an Exif block or a JFIF extension, then skips it as
// the library skips a block nobody asked for (a length below its own two
// bytes skips nothing). Past kMostKeptBlocks the header is refused.
boolean NoteKeptBlock(j_decompress_ptr info) {
  Source* source = SourceOf(info);
  // Refused as the library refuses a header, through its error exit.
  if (++source->header->keptBlocks > kMostKeptBlocks) ERREXIT(info, JERR_OUT_OF_MEMORY);
  const uint64_t code = Position(*source) - 1;
  uint64_t length = uint64_t{TakeByte(info)} << 8;
  length += TakeByte(info);
  uint64_t rest = length < kLengthBytes ? 0 : length - kLengthBytes;
  if (IsThumbnailBlock(info->unread_marker, &rest, [info](uint8_t* byte) {
        *byte = TakeByte(info);
        return true;
      }))
    source->header->thumbnailMarkers.push_back(code);
  SkipInput(info, static_cast<long>(rest));
  return TRUE;
}

struct ErrorJump {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

[[noreturn]] void JumpOut(j_common_ptr info) { longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }
void KeepQuiet(j_common_ptr) {}

// The library's header read, over the picture library's source or over
// bytes in memory. Nothing here has a destructor: the library's errors
// jump back over these frames.
bool ReadWithLibrary(Source* source, const uint8_t* data, size_t size, ClJpegHeader* header) {
  jpeg_decompress_struct info;
  ErrorJump error;
  info.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = JumpOut;
  error.pub.output_message = KeepQuiet;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  if (source) {
    info.src = &source->pub;
    for (int marker = kFirstApplication; marker <= kLastApplication; ++marker)
      jpeg_set_marker_processor(&info, marker, NoteKeptBlock);
    jpeg_set_marker_processor(&info, kComment, NoteKeptBlock);
  } else {
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  }
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  header->width = info.image_width;
  header->height = info.image_height;
  header->components = static_cast<uint32_t>(info.num_components);
  header->multiScan = jpeg_has_multiple_scans(&info);
  header->arithmetic = info.arith_code;
  header->coefficientBytes = 0;
  if (header->multiScan) {
    for (int i = 0; i < info.num_components; ++i) {
      const jpeg_component_info& component = info.comp_info[i];
      const uint64_t blocks =
          SaturatingProduct(RoundUp(component.width_in_blocks, static_cast<uint64_t>(component.h_samp_factor)),
                            RoundUp(component.height_in_blocks, static_cast<uint64_t>(component.v_samp_factor)));
      header->coefficientBytes += SaturatingProduct(blocks, sizeof(JBLOCK));
    }
  }
  if (source) header->scanStart = Position(*source);
  jpeg_destroy_decompress(&info);
  return true;
}

// The file's bytes from a position to its end, in blocks.
class ByteWalk {
 public:
  ByteWalk(FreeImageIO& io, fi_handle handle, uint64_t position) : m_io(io), m_handle(handle), m_position(position) {
    const long end = io.seek_proc(handle, 0, SEEK_END) == 0 ? io.tell_proc(handle) : -1;
    m_end = end < 0 ? 0 : static_cast<uint64_t>(end);
    m_ok = m_position <= m_end && io.seek_proc(handle, static_cast<long>(position), SEEK_SET) == 0;
  }
  uint64_t position() const { return m_position; }
  bool Next(uint8_t* byte) {
    if (m_next == m_buffered && !Fill()) return false;
    *byte = m_block[m_next++];
    ++m_position;
    return true;
  }
  // Moves to the next byte of the value; false at the end.
  bool Find(uint8_t value) {
    for (;;) {
      if (m_next == m_buffered && !Fill()) return false;
      const void* found = memchr(m_block.data() + m_next, value, m_buffered - m_next);
      if (found) {
        const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(found) - m_block.data());
        m_position += at - m_next;
        m_next = at;
        return true;
      }
      m_position += m_buffered - m_next;
      m_next = m_buffered;
    }
  }
  // False when the file ends first: the walk then stands at its end.
  bool Skip(uint64_t bytes) {
    if (bytes <= m_buffered - m_next) {
      m_next += static_cast<size_t>(bytes);
      m_position += bytes;
      return true;
    }
    const bool whole = m_ok && bytes <= m_end - m_position;
    m_position = whole ? m_position + bytes : std::max(m_position, m_end);
    m_next = m_buffered = 0;
    m_ok = whole && m_io.seek_proc(m_handle, static_cast<long>(m_position), SEEK_SET) == 0;
    return m_ok;
  }

 private:
  bool Fill() {
    if (!m_ok) return false;
    m_next = 0;
    m_buffered = m_io.read_proc(m_block.data(), 1, kWalkBytes, m_handle);
    return m_buffered > 0;
  }
  FreeImageIO& m_io;
  fi_handle m_handle;
  uint64_t m_position;
  uint64_t m_end = 0;
  bool m_ok = false;
  size_t m_next = 0;
  size_t m_buffered = 0;
  std::vector<uint8_t> m_block = std::vector<uint8_t>(kWalkBytes);
};

bool IsRestart(uint8_t marker) { return marker >= kFirstRestart && marker <= kLastRestart; }

bool IsUnknown(uint8_t marker) {
  return (marker >= kFirstReserved && marker <= kLastReserved) || marker == kHierarchical ||
         marker == kExpandReference || (marker >= kFirstExtension && marker <= kLastExtension);
}

bool IsKeptBlock(uint8_t marker) {
  return (marker >= kFirstApplication && marker <= kLastApplication) || marker == kComment;
}

// The blocks the library reads between scans, each with a length: those
// it skips, tables, and further scans.
bool IsBlockBetweenScans(uint8_t marker) {
  return marker == kStartOfScan || marker == kDefineHuffman || marker == kDefineArithmetic ||
         marker == kDefineQuantization || marker == kDefineLines || marker == kDefineRestart ||
         (marker >= kFirstApplication && marker <= kLastApplication) || marker == kComment;
}

// Walks the coded data as the library reads it after the first scan's
// header: entropy-coded bytes, where a marker prefix followed by a zero is
// a coded 0xFF and restart markers and fill bytes go by, then the blocks
// between scans by their lengths, to the end-of-image marker or the end of
// the file (the picture library's source ends every file with that
// marker, so a block running past the end ends there). Notes the thumbnail
// blocks among them, which the library reads before it decodes a
// multi-scan picture, and counts the kept blocks and the scans.
// A marker the library does not know goes by as the picture library lets
// the library step over it: the decoder stops its scan there (the rest of
// the scan decodes grey) and looks for the next marker, as the walk does;
// a block behind it is read, and hidden, as any other.
// False for more scans or kept blocks than any encoder writes, for a
// marker the library stops at with an error (a second frame or start of
// image), or for a block whose length does not cover its own two bytes
// (the library skips nothing of it and reads its body as markers); no
// encoder writes either, so a file holding one is refused rather than
// followed: what comes after it is then never read by a decoder this walk
// might disagree with.
bool WalkCodedData(FreeImageIO& io, fi_handle handle, ClJpegHeader* header) {
  ByteWalk walk(io, handle, header->scanStart);
  uint8_t marker = 0;
  uint32_t scans = 1;
  for (;;) {
    if (!walk.Find(kMarkerPrefix)) break;
    do {
      if (!walk.Next(&marker)) break;
    } while (marker == kMarkerPrefix);
    if (marker == kMarkerPrefix) break;
    if (marker == kStuffedZero || marker == kTemporary || IsRestart(marker) || IsUnknown(marker)) continue;
    const uint64_t code = walk.position() - 1;
    if (marker == kEndOfImage) {
      header->scanEnd = walk.position();
      return true;
    }
    if (!IsBlockBetweenScans(marker)) return false;
    if (marker == kStartOfScan && ++scans > kMostScans) return false;
    if (IsKeptBlock(marker) && ++header->keptBlocks > kMostKeptBlocks) return false;
    uint8_t length[2];
    if (!walk.Next(&length[0]) || !walk.Next(&length[1])) break;
    uint64_t rest = uint64_t{length[0]} << 8 | length[1];
    if (rest < kLengthBytes) return false;
    rest -= kLengthBytes;
    if (IsThumbnailBlock(marker, &rest, [&walk](uint8_t* byte) { return walk.Next(byte); }))
      header->thumbnailMarkers.push_back(code);
    if (!walk.Skip(rest)) break;
  }
  // The file ended first: the library reads all of it, and nothing more.
  header->scanEnd = walk.position();
  return true;
}

}  // namespace

bool ReadJpegHeader(FreeImageIO& io, fi_handle handle, ClJpegHeader* header) {
  *header = ClJpegHeader{};
  const long start = io.tell_proc(handle);
  if (start < 0) return false;
  Source source{};
  source.pub.init_source = InitSource;
  source.pub.fill_input_buffer = FillInput;
  source.pub.skip_input_data = SkipInput;
  source.pub.resync_to_restart = jpeg_resync_to_restart;
  source.pub.term_source = TermSource;
  source.io = &io;
  source.handle = handle;
  source.start = static_cast<uint64_t>(start);
  source.header = header;
  return ReadWithLibrary(&source, nullptr, 0, header) && WalkCodedData(io, handle, header);
}

bool ReadJpegSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
  ClJpegHeader header;
  if (!data || size == 0 || !ReadWithLibrary(nullptr, data, size, &header)) return false;
  *width = header.width;
  *height = header.height;
  return true;
}
