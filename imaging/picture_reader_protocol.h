// What the picture reader process (imaging/picture_reader) is given and
// sends back. It is started as
//   picture_reader <FreeImage format> <offset of the picture> <most pixels> <the program's process id>
// with the file on its standard input (seekable, from the offset on) and
// writes records to its standard output: the size its header claims, then
// progress records while it reads, then one picture record followed by the
// picture's rows, bottom row first, 4 bytes a pixel (FreeImage's 32-bit
// layout), and last its largest resident size (its own: what the kernel
// counts for a child started by a large program includes that program's).
// It ends with status 0 once the picture is sent and with another
// status when there is none. Format -1 (FreeImage's unknown) has the reader
// find the format by the content, among the formats it reads.
#pragma once

#include <cstdint>

constexpr uint32_t kPictureReaderMagic = 0x50495256;  // "VRIP"
constexpr int kPictureReaderBytesPerPixel = 4;
// Bytes read between two progress records.
constexpr uint32_t kPictureReaderProgressBytes = 10240;
// The reader's status when a sanitizer of a sanitized build reported a
// fault in it.
constexpr int kPictureReaderSanitizerStatus = 66;

enum ClPictureReaderKind : uint32_t {
  PICTURE_READER_PROGRESS = 1,  // value: the bytes read so far
  PICTURE_READER_PICTURE = 2,   // value: the width, extra: the height; the rows follow
  PICTURE_READER_SIZE = 3,      // value, extra: the low and high 32 bits of the pixels the header claims
  PICTURE_READER_PEAK = 4,      // value: the reader's largest resident size in kilobytes, sent as it ends
};

struct ClPictureReaderRecord {
  uint32_t magic;
  uint32_t kind;
  uint32_t value;
  uint32_t extra;
};

// Whether this build runs under a sanitizer: the reader's error output,
// where the sanitizers report, then reaches the program's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VR_PICTURE_READER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VR_PICTURE_READER_SANITIZED 1
#endif
#endif
