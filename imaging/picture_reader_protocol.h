// What the picture reader process (imaging/picture_reader) is given and
// sends back. It is started as
//   picture_reader <FreeImage format> <offset of the picture> <most pixels>
// with the file on its standard input (seekable, from the offset on) and
// writes records to its standard output: progress records while it reads,
// then one picture record followed by the picture's rows, bottom row first,
// 4 bytes a pixel (FreeImage's 32-bit layout). It ends with status 0 once
// the picture is sent and with another status when there is none.
#pragma once

#include <cstdint>

constexpr uint32_t kPictureReaderMagic = 0x50495256;  // "VRIP"
constexpr int kPictureReaderBytesPerPixel = 4;
// Bytes read between two progress records.
constexpr uint32_t kPictureReaderProgressBytes = 10240;

enum ClPictureReaderKind : uint32_t {
  PICTURE_READER_PROGRESS = 1,  // value: the bytes read so far
  PICTURE_READER_PICTURE = 2,   // value: the width, extra: the height; the rows follow
};

struct ClPictureReaderRecord {
  uint32_t magic;
  uint32_t kind;
  uint32_t value;
  uint32_t extra;
};
