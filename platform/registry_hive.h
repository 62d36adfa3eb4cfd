// One registry document in memory and its text form (internal to the
// platform layer). The text form, one line per key or value:
//
//   [SOFTWARE\Talvane\Vistrelle Rizurez]
//   @=sz:"the default value"
//   "DestDir"=sz:"/opt/vistrelle"
//   "Internal"=dword:00000001
//   "Big"=qword:0000000100000000
//   "Blob"=hex(3):01,02,ff
//
// Strings are written with \\, \", \n, \r, \t and \xHH escapes; sz holds a
// REG_SZ whose only NUL is its terminator, anything else is hex(type).
// Lines starting with ';' or '#' are comments.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

struct VrRegistryValue {
  std::string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct VrRegistryKey {
  std::string path;  // components joined by '\', as first created; "" for the hive's root
  std::vector<VrRegistryValue> values;
};

class VrRegistryHive {
 public:
  VrRegistryHive();

  // Key paths: components separated by '\'; empty components are ignored.
  static std::string NormalizePath(const std::string& path);
  static std::string JoinPath(const std::string& parent, const std::string& child);
  static std::string Fold(const std::string& text);

  VrRegistryKey* FindKey(const std::string& path);
  // Creates the key and the keys above it; *created tells whether it was new.
  VrRegistryKey* CreateKey(const std::string& path, bool* created);
  // The direct sub keys' names, in case-insensitive order.
  std::vector<std::string> SubKeyNames(const std::string& path) const;
  bool DeleteKey(const std::string& path);

  static VrRegistryValue* FindValue(VrRegistryKey& key, const std::string& name);
  static void SetValue(VrRegistryKey& key, const std::string& name, DWORD type, const BYTE* data, size_t size);
  static bool DeleteValue(VrRegistryKey& key, const std::string& name);

  std::string ToText() const;
  static VrRegistryHive FromText(const std::string& text);

 private:
  std::map<std::string, VrRegistryKey> m_keys;  // by folded path
};
