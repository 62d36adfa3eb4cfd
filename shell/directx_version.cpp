/*
 * Derives the DirectX release from the versions of its files and reports it as a packed number and
 * as text. ReadVersion is the one source of versions, either an installed provider or the built-in
 * answer. FindRelease runs the table over it, and CheckDirectXVersion refuses a release that is
 * too old.
 */
#include "shell/directx_version.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/exception.h"

namespace {

// The project's layers in place of DirectX offer what the program needs of
// release 9.0: they answer as its core library does and nothing else.
bool PlatformFileVersion(const char* fileName, ClFileVersion& version) {
  if (strcasecmp(fileName, "d3d9.dll") != 0) return false;
  // MAKELONG takes the low word first, so (9, 5) is major 5, minor 9.
  version = {MAKELONG(9, 5), MAKELONG(904, 0)};  // 5.09.0000.0904
  return true;
}

std::mutex g_providerLock;
ClFileVersionProvider g_provider;

bool ReadVersion(const char* fileName, ClFileVersion& version) {
  ClFileVersionProvider provider;
  {
    // The provider is copied under the lock and called outside it, so a provider may call
    // SetFileVersionProvider itself without a deadlock.
    std::lock_guard<std::mutex> guard(g_providerLock);
    provider = g_provider;
  }
  // An installed provider replaces the built-in answer completely; its false is final.
  return provider ? provider(fileName, version) : PlatformFileVersion(fileName, version);
}

// Packs four 16-bit parts with the major on top, the layout Passes builds from a file, so a plain
// comparison orders versions. Version(4, 9, 0, 134) is 0x0004000900000086.
constexpr uint64_t Version(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (uint64_t{a} << 48) | (uint64_t{b} << 32) | (uint64_t{c} << 16) | d;
}

struct Release {
  int major = 0;
  int minor = 0;
  char letter = ' ';
};

// One row of the detection: the file, the release it proves and the
// versions from which it does. A second minimum applies to files whose major
// word is 5 (the libraries of later systems are numbered anew).
struct ReleaseTest {
  const char* file;
  Release release;
  uint64_t minimum;
  uint64_t minimumMajor5;  // 0: the first minimum applies to every file
};

// The rows must stay in rising order of release, since FindRelease keeps the last one that passes.
constexpr ReleaseTest kTests[] = {
    {"ddraw.dll", {1, 0}, Version(4, 2, 0, 95), 0},
    {"ddraw.dll", {2, 0}, Version(4, 3, 0, 1096), 0},
    {"ddraw.dll", {3, 0}, Version(4, 4, 0, 68), 0},
    {"d3drg8x.dll", {3, 0, 'a'}, Version(4, 4, 0, 70), 0},
    {"ddraw.dll", {5, 0}, Version(4, 5, 0, 155), 0},
    {"ddraw.dll", {6, 0}, Version(4, 6, 0, 318), 0},
    {"ddraw.dll", {6, 1}, Version(4, 6, 0, 436), 0},
    {"dplayx.dll", {6, 1, 'a'}, Version(4, 6, 3, 518), 0},
    {"ddraw.dll", {7, 0}, Version(4, 7, 0, 700), 0},
    {"dinput.dll", {7, 0, 'a'}, Version(4, 7, 0, 716), 0},
    {"ddraw.dll", {8, 0}, Version(4, 8, 0, 400), Version(5, 1, 2258, 400)},
    {"d3d8.dll", {8, 1}, Version(4, 8, 1, 881), Version(5, 1, 2600, 881)},
    {"d3d8.dll", {8, 1, 'a'}, Version(4, 8, 1, 901), Version(5, 1, 2600, 901)},
    {"mpg2splt.ax", {8, 1, 'b'}, Version(6, 3, 1, 885), 0},
    {"dpnet.dll", {8, 2}, Version(4, 9, 0, 134), Version(5, 2, 3677, 134)},
};

bool Passes(const ReleaseTest& test) {
  ClFileVersion found;
  if (!ReadVersion(test.file, found)) return false;
  const uint64_t version = (uint64_t{found.mostSignificant} << 32) | found.leastSignificant;
  if (!test.minimumMajor5) return version >= test.minimum;
  // In rows with two minimums the major word picks which one applies: d3d8.dll 5.1.2600.881 proves
  // 8.1 by the second. Majors other than 4 and 5 prove nothing here, though they can pass a row
  // with a single minimum.
  switch (HIWORD(found.mostSignificant)) {
    case 4:
      return version >= test.minimum;
    case 5:
      return version >= test.minimumMajor5;
    default:
      return false;
  }
}

Release FindRelease() {
  Release release;
  for (const ReleaseTest& test : kTests)
    if (Passes(test)) release = test.release;
  ClFileVersion d3d9;
  // A d3d9.dll of any version means 9.0, whatever the table found.
  if (ReadVersion("d3d9.dll", d3d9)) release = {9, 0};
  return release;
}

}  // namespace

// An empty provider brings back the built-in answer.
void SetFileVersionProvider(ClFileVersionProvider provider) {
  std::lock_guard<std::mutex> guard(g_providerLock);
  g_provider = std::move(provider);
}

HRESULT GetFileVersionNumber(const char* path, ClFileVersion* version) {
  if (!path || !version) return E_INVALIDARG;
  // Only the name after the last separator is looked up: "C:\Windows\d3d9.dll" is asked for as
  // "d3d9.dll".
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return ReadVersion(name, *version) ? S_OK : E_FAIL;
}

HRESULT GetDirectXVersion(DWORD* packed, char* text, int textSize) {
  if (packed) *packed = 0;
  if (text && textSize > 0) text[0] = '\0';
  const Release release = FindRelease();
  // No letter counts as 0 and 'a' as 1, so 8.1a packs to 0x80101 and sorts just above 8.1,
  // 0x80100.
  const int letter = (release.letter >= 'a' && release.letter <= 'z') ? release.letter - 'a' + 1 : 0;
  if (packed) *packed = static_cast<DWORD>(((release.major * 256 + release.minor) * 256) + letter);
  if (text && textSize > 0) {
    char full[32];
    if (letter)
      std::snprintf(full, sizeof full, "%d.%d%c", release.major, release.minor, release.letter);
    else
      std::snprintf(full, sizeof full, "%d.%d", release.major, release.minor);
    // A longer text is cut to fit; a size of 1 leaves an empty string.
    const size_t length = std::min(std::strlen(full), static_cast<size_t>(textSize - 1));
    std::memcpy(text, full, length);
    text[length] = '\0';
  }
  return S_OK;
}

void CheckDirectXVersion() {
  DWORD packed = 0;
  GetDirectXVersion(&packed, nullptr, 0);
  // 0x800FF is the highest value an 8.0 release can pack to, so 8.1 is the first to pass. When no
  // release was found the value is 0, which is refused as well.
  if (packed <= 0x800FF) throw ClErrDXVersion("8.1");
}
