/*
 * Parses a line-based text profile that describes a video stream and an optional audio stream, and
 * converts UTF-16 text to UTF-8. Each line is stripped of its comment and dispatched on its first
 * word; stream lines then go through one shared parser of key=value fields, which checks each
 * value against the limits below and the required keys at the end. Parsing stops at the first
 * error, and the profile then holds whatever was read up to that point.
 */
#include "platform/media_profile.h"
#include "platform/utf16.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

constexpr int kMaxPictureSide = 4096;
constexpr double kMaxFramesPerSecond = 120;
constexpr int kMaxChannels = 2;
constexpr int kMinSampleRate = 8000;
constexpr int kMaxSampleRate = 48000;
constexpr int kMaxMilliseconds = 60000;

bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno only on failure, so an old value must be cleared first. The test of *end
  // rejects "12x", and both range ends are allowed.
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno || *end || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

bool ParseNumber(const std::string& text, double low, double high, double* value) {
  // Digits and one '.', whatever the process locale.
  double whole = 0, scale = 0;
  if (text.empty()) return false;
  // scale is 0 until the point and then the weight of the latest digit: "29.97" goes through 2,
  // 29, 29.9 and 29.97. A second point, a sign or an exponent fails.
  for (char c : text) {
    if (c == '.' && scale == 0) {
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      if (scale != 0) scale /= 10;
      whole = scale != 0 ? whole + (c - '0') * scale : whole * 10 + (c - '0');
    } else {
      return false;
    }
  }
  if (whole < low || whole > high) return false;
  *value = whole;
  return true;
}

// The encoder that writes what the profile names; empty when none does.
std::string VideoEncoder(const std::string& codec) {
  if (codec == "wmv1") return "wmv1";
  // Several names share one encoder, and the profile keeps the encoder's name: "wmv9" is stored as
  // "wmv2".
  if (codec == "wmv2" || codec == "wmv3" || codec == "wmv9") return "wmv2";
  return {};
}
std::string AudioEncoder(const std::string& codec) {
  if (codec == "wmav2" || codec == "wmav1" || codec == "wmapro" || codec == "wma9") return "wmav2";
  return {};
}

bool ParseStream(std::istringstream& fields, bool video, VrMediaStreamProfile* stream) {
  std::string field;
  int64_t integer = 0;
  while (fields >> field) {
    const size_t equals = field.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = field.substr(0, equals), value = field.substr(equals + 1);
    if (key == "codec") {
      stream->codec = video ? VideoEncoder(value) : AudioEncoder(value);
      if (stream->codec.empty()) return false;
    } else if (key == "bitrate") {
      if (!ParseInteger(value, 1000, 100000000, &stream->bitRate)) return false;
    } else if (key == "buffer") {
      if (!ParseInteger(value, 0, kMaxMilliseconds, &integer)) return false;
      stream->bufferMs = static_cast<int>(integer);
    } else if (key.size() > 1 && key[0] == '_') {
      // Such keys are stored under their full name, underscore included, without a check of what
      // they mean; "_" alone is refused.
      if (!ParseInteger(value, 0, UINT32_MAX, &integer)) return false;
      stream->properties[key] = static_cast<uint32_t>(integer);
    } else if (video && (key == "width" || key == "height")) {
      // Even sizes: the encoders work on 2x2 chroma blocks.
      if (!ParseInteger(value, 16, kMaxPictureSide, &integer) || integer % 2) return false;
      (key == "width" ? stream->width : stream->height) = static_cast<int>(integer);
    } else if (video && key == "fps") {
      if (!ParseNumber(value, 1, kMaxFramesPerSecond, &stream->fps)) return false;
    } else if (video && key == "bits") {
      if (!ParseInteger(value, 0, 64, &integer)) return false;
      stream->bitsPerPixel = static_cast<int>(integer);
    } else if (video && key == "keyframe") {
      if (!ParseInteger(value, 0, kMaxMilliseconds, &integer)) return false;
      stream->keyFrameMs = static_cast<int>(integer);
    } else if (!video && key == "rate") {
      if (!ParseInteger(value, kMinSampleRate, kMaxSampleRate, &integer)) return false;
      stream->samplesPerSecond = static_cast<int>(integer);
    } else if (!video && key == "channels") {
      if (!ParseInteger(value, 1, kMaxChannels, &integer)) return false;
      stream->channels = static_cast<int>(integer);
    } else {
      // Unknown keys fail, and so do keys of the other kind of stream, such as fps on an audio
      // line.
      return false;
    }
  }
  // A bitrate that was given is at least 1000, so 0 means the key was missing.
  if (stream->codec.empty() || stream->bitRate == 0) return false;
  if (video) return stream->width && stream->height && stream->fps > 0;
  return stream->samplesPerSecond && stream->channels;
}

}  // namespace

std::string VrUtf16ToUtf8(const char16_t* text) {
  std::string out;
  if (!text) return out;
  for (const char16_t* p = text; *p; ++p) {
    uint32_t c = *p;
    // Looking at p[1] stays inside the text, since *p is not the terminator. The pair D83D DE00
    // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c < 0xE000) {
      // A surrogate without its partner becomes the replacement character.
      c = 0xFFFD;
    }
    VrAppendUtf8(out, c);
  }
  return out;
}

bool VrParseMediaProfile(const std::string& text, VrMediaProfile* profile) {
  *profile = VrMediaProfile{};
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t hash = line.find('#');
    // Done before the line is split, so a '#' also ends a profile name.
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::string item;
    if (!(fields >> item)) continue;
    if (item == "profile") {
      // Takes the rest of the line, so the name may contain spaces.
      std::getline(fields >> std::ws, profile->name);
    } else if (item == "video" && !profile->video.present) {
      if (!ParseStream(fields, true, &profile->video)) return false;
      // Set only once the line has parsed. A second video line then matches no branch above the
      // last one and fails the whole profile.
      profile->video.present = true;
    } else if (item == "audio" && !profile->audio.present) {
      if (!ParseStream(fields, false, &profile->audio)) return false;
      profile->audio.present = true;
    } else {
      return false;
    }
  }
  return profile->video.present;
}
