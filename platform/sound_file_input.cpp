#include "platform/sound_file_input.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "platform/native_path.h"
#include "platform/regular_file.h"

namespace {

constexpr int kReadBufferBytes = 64 * 1024;
// The protocols the library may open itself: none. Every byte comes through
// our reader; a demuxer that opens parts of its own without the refusing
// callback (a list of parts does) finds no protocol allowed.
constexpr char kAllowedProtocols[] = "none";

bool IsSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// The descriptor the library reads through.
struct Source {
  int fd;
};

int ReadSource(void* opaque, uint8_t* buffer, int size) {
  const int fd = static_cast<Source*>(opaque)->fd;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, static_cast<size_t>(size));
    if (got > 0) return static_cast<int>(got);
    if (got == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

int64_t SeekSource(void* opaque, int64_t offset, int whence) {
  const int fd = static_cast<Source*>(opaque)->fd;
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) {
    uint64_t size = 0;
    return VrRegularFileSize(fd, &size) ? static_cast<int64_t>(size) : AVERROR(ENOSYS);
  }
  const off_t position = ::lseek(fd, static_cast<off_t>(offset), whence);
  return position < 0 ? AVERROR(errno) : static_cast<int64_t>(position);
}

int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

void FreeReader(AVIOContext** io) {
  if (!*io) return;
  auto* source = static_cast<Source*>((*io)->opaque);
  av_freep(&(*io)->buffer);
  avio_context_free(io);
  if (source) {
    ::close(source->fd);
    delete source;
  }
}

}  // namespace

bool VrHasUrlScheme(const char* path) {
  if (!path) return false;
  size_t length = 0;
  while (IsSchemeChar(path[length])) ++length;
  if (length < 2) return false;  // nothing, or a drive letter
  // "subfile,,start,0,end,9,,:name": options before the name.
  return path[length] == ':' || (path[length] == ',' && std::strchr(path + length, ':') != nullptr);
}

AVFormatContext* VrOpenSoundInput(const char* path) {
  if (!path || !*path || VrHasUrlScheme(path)) return nullptr;
  const std::string native = VrNativePath(path);
  const int fd = VrOpenRegularFile(native.c_str());
  if (fd < 0) return nullptr;
  auto* source = new Source{fd};
  auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBufferBytes));
  AVIOContext* io =
      buffer ? avio_alloc_context(buffer, kReadBufferBytes, 0, source, ReadSource, nullptr, SeekSource) : nullptr;
  if (!io) {
    av_free(buffer);
    ::close(fd);
    delete source;
    return nullptr;
  }
  AVFormatContext* format = avformat_alloc_context();
  if (!format) {
    FreeReader(&io);
    return nullptr;
  }
  format->pb = io;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  format->io_open = RefuseNestedOpen;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", kAllowedProtocols, 0);
  // The name only helps the library guess the format from its extension.
  const int result = avformat_open_input(&format, native.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (result < 0) {  // the library freed the context, but not our reader
    FreeReader(&io);
    return nullptr;
  }
  return format;
}

void VrCloseSoundInput(AVFormatContext** format) {
  if (!format || !*format) return;
  AVIOContext* io = (*format)->pb;
  avformat_close_input(format);
  FreeReader(&io);
}
