/*
 * Reads and writes single registry values, opening the key anew on each call so that no handle is
 * kept. Reads under both roots run through ReadValue, which puts the default in the buffer first
 * and replaces it only after the stored value has passed the type and size checks. Product paths
 * come from KeyPath, while RegWriteClasses uses its path as given. IsInternalMode builds on
 * RegReadUser and caches the answer.
 */
#include "core/registry_access.h"

#include <cstring>
#include <string>
#include <vector>

const char kProductRegistryKey[] = "SOFTWARE\\Talvane\\Vistrelle Rizurez";

namespace {

std::string KeyPath(const char* subKey) {
  std::string path = kProductRegistryKey;
  if (subKey && *subKey) path += std::string("\\") + subKey;
  return path;
}

DWORD DefaultSize(DWORD type, const void* defaultValue, DWORD size) {
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      // At most size - 1 characters count, so a long text is cut: "abcdef" with size 4 gives 3 + 1
      // = 4 bytes. Size must not be 0, which ReadValue checks first.
      return static_cast<DWORD>(strnlen(static_cast<const char*>(defaultValue), size - 1) + 1);
    case REG_DWORD:
      return 4;
    case REG_QWORD:
      return 8;
    default:
      return size;
  }
}

bool ReadValue(HKEY root, DWORD type, const char* subKey, const char* valueName, void* buffer, DWORD size,
               const void* defaultValue) {
  if (!buffer || size == 0) return false;
  const DWORD defaultSize = defaultValue ? std::min(DefaultSize(type, defaultValue, size), size) : 0;
  if (defaultValue) std::memcpy(buffer, defaultValue, defaultSize);
  // A cut default was copied without its terminator: "abcdef" in 4 bytes arrives as "abcd" and
  // becomes "abc" here.
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && defaultValue) static_cast<char*>(buffer)[defaultSize - 1] = '\0';

  HKEY key = nullptr;
  if (RegOpenKeyExA(root, KeyPath(subKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // Read aside, so that a value of another type never reaches the buffer.
  std::vector<BYTE> data(size);
  DWORD storedType = 0, length = size;
  const LONG result = RegQueryValueExA(key, valueName, nullptr, &storedType, data.data(), &length);
  RegCloseKey(key);
  // A value larger than size makes the query fail, so length never exceeds size in the copy below.
  if (result != ERROR_SUCCESS || storedType != type) return false;
  std::memcpy(buffer, data.data(), length);
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    // Terminated even when the stored text had no terminator of its own.
    char* text = static_cast<char*>(buffer);
    // With size 4, three stored bytes are ended at index 3, while four keep three characters and
    // give up the last byte.
    text[length < size ? length : size - 1] = '\0';
  }
  return true;
}

}  // namespace

bool RegReadMachine(DWORD type, const char* subKey, const char* valueName, void* buffer, DWORD size,
                    const void* defaultValue) {
  return ReadValue(HKEY_LOCAL_MACHINE, type, subKey, valueName, buffer, size, defaultValue);
}

bool RegReadUser(DWORD type, const char* subKey, const char* valueName, void* buffer, DWORD size,
                 const void* defaultValue) {
  return ReadValue(HKEY_CURRENT_USER, type, subKey, valueName, buffer, size, defaultValue);
}

bool RegWriteUser(DWORD type, const char* subKey, const char* valueName, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath(subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // The bytes are stored as given, so the size of a text has to include its terminator.
  const LONG result = RegSetValueExA(key, valueName, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

bool RegWriteClasses(const char* subKey, const char* valueName, const char* text) {
  if (!text) return false;
  HKEY key = HKEY_CLASSES_ROOT;
  if (subKey && *subKey &&
      RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const LONG result = RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                     static_cast<DWORD>(std::strlen(text) + 1));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

bool IsInternalMode() {
  static const bool internal = [] {
    const DWORD none = 0;
    DWORD value = 0;
    // The result can be ignored, because a failed read leaves the zero default in value.
    RegReadUser(REG_DWORD, "TLVN", "Internal", &value, sizeof value, &none);
    return value != 0;
  }();
  return internal;
}
