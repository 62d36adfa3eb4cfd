/*
 * Maps profile strings onto the registry: a section is a key under HKEY_CURRENT_USER and each
 * string a REG_SZ value in it. No handle is kept between calls.
 */
#include "platform/profile_strings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/registry.h"

namespace {

constexpr const char* kProfileKey = "Profile\\";

std::string SectionKey(LPCSTR section) { return std::string(kProfileKey) + section; }

DWORD CopyOut(const std::string& value, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // One byte is kept for the terminator: with size 4, "hello" is cut to "hel" and 3 is returned.
  const DWORD count = static_cast<DWORD>(std::min<size_t>(value.size(), size - 1));
  std::memcpy(buffer, value.data(), count);
  buffer[count] = '\0';
  return count;
}

}  // namespace

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
  std::string value = defaultValue ? defaultValue : "";
  HKEY opened = nullptr;
  // A null section or key skips the registry and leaves the default.
  if (section && key && RegOpenKeyExA(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_READ, &opened) == 0) {
    DWORD type = 0, bytes = 0;
    // The first query asks for type and size only; a value of another type leaves the default in
    // place.
    if (RegQueryValueExA(opened, key, nullptr, &type, nullptr, &bytes) == 0 && type == REG_SZ) {
      std::string stored(bytes, '\0');
      if (RegQueryValueExA(opened, key, nullptr, &type, reinterpret_cast<BYTE*>(stored.data()), &bytes) == 0) {
        // The size counts the stored terminator, so the string is cut at its first NUL: "ab" is
        // stored as 3 bytes and 2 remain.
        stored.resize(std::strlen(stored.c_str()));
        value = stored;
      }
    }
    RegCloseKey(opened);
  }
  return CopyOut(value, buffer, size);
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
  if (!section) return FALSE;
  if (!key) {
    const LONG removed = RegDeleteKeyA(HKEY_CURRENT_USER, SectionKey(section).c_str());
    // Removing what is not there counts as success, here and for a single value below.
    return removed == 0 || removed == ERROR_FILE_NOT_FOUND;
  }
  HKEY opened = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                      nullptr, &opened, nullptr) != 0) {
    return FALSE;
  }
  LONG result = 0;
  if (value) {
    result = RegSetValueExA(opened, key, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                            static_cast<DWORD>(std::strlen(value) + 1));
  } else {
    result = RegDeleteValueA(opened, key);
    if (result == ERROR_FILE_NOT_FOUND) result = 0;
  }
  RegCloseKey(opened);
  return result == 0;
}
