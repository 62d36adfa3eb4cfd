/*
 * Serves the registry calls from one document per hive, whose path an environment variable can
 * override. A handle is either a predefined root or the address of an OpenKey listed in a shared
 * table until RegCloseKey. An OpenKey holds a hive and a path, not a pointer into the document, so
 * calls look the key up again and can report one deleted meanwhile. Look-ups run as callbacks
 * inside the document's Read, edits inside its Change.
 */
#include "platform/registry.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/last_error.h"
#include "platform/native_path.h"
#include "platform/registry_document.h"
#include "platform/xdg_folders.h"

namespace {

enum class Hive { Classes, User, Machine };

struct OpenKey {
  Hive hive;
  std::string path;  // normalised, as the caller spelled it
  // Settled when the key is opened and tested by ChangeKey; for a predefined root Resolve works it
  // out on each call.
  bool writable;
};

// The lock guards both containers. The pointers in `open` are the handles given out, each freed by
// RegCloseKey; `documents` is keyed by file path.
struct KeyTable {
  std::mutex lock;
  std::set<OpenKey*> open;
  std::map<std::string, std::unique_ptr<VrRegistryDocument>> documents;
};
// Never destroyed: keys may be used by static destructors of any module.
KeyTable& Keys() {
  static KeyTable* table = new KeyTable;
  return *table;
}

int MachineAnchor;  // an address inside the platform library

std::string EnvironmentOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // A variable set to an empty string counts as unset.
  return value && *value ? std::string(value) : fallback;
}

std::string DocumentPath(Hive hive) {
  switch (hive) {
    case Hive::Machine:
      // By default the machine hive lies beside the module this code is linked into, the other two
      // in the user's configuration folder.
      return EnvironmentOr("VR_REGISTRY_MACHINE", VrModuleFolder(&MachineAnchor) + "/machine.reg");
    case Hive::User:
      return EnvironmentOr("VR_REGISTRY_USER", VrXdgConfigHome() + "/VistrelleRizurez/user.reg");
    case Hive::Classes:
      return EnvironmentOr("VR_REGISTRY_CLASSES", VrXdgConfigHome() + "/VistrelleRizurez/classes.reg");
  }
  return {};
}

VrRegistryDocument& DocumentOf(Hive hive) {
  const std::string path = DocumentPath(hive);
  KeyTable& table = Keys();
  std::lock_guard<std::mutex> guard(table.lock);
  // Keyed by path, not by hive: a changed environment variable leads to another document, and
  // hives given the same path share one. Entries are never removed, so the reference returned
  // stays valid after the lock is released.
  std::unique_ptr<VrRegistryDocument>& document = table.documents[path];
  if (!document) document = std::make_unique<VrRegistryDocument>(path);
  return *document;
}

// The machine hive is read-only unless the variable is exactly "1"; the environment is asked on
// each call.
bool HiveWritable(Hive hive) {
  if (hive != Hive::Machine) return true;
  const char* flag = std::getenv("VR_REGISTRY_MACHINE_WRITABLE");
  return flag && std::strcmp(flag, "1") == 0;
}

// Only these two rights count as a wish to write; other bits of the mask are ignored.
bool WantsWrite(REGSAM access) { return (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0; }

// The key a handle stands for: a predefined root or an open key. False for
// anything else.
bool Resolve(HKEY key, OpenKey& out) {
  if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
    out.hive = key == HKEY_CLASSES_ROOT ? Hive::Classes : key == HKEY_CURRENT_USER ? Hive::User : Hive::Machine;
    out.path.clear();
    out.writable = HiveWritable(out.hive);
    return true;
  }
  KeyTable& table = Keys();
  std::lock_guard<std::mutex> guard(table.lock);
  auto* open = reinterpret_cast<OpenKey*>(key);
  // The pointer is looked up before it is dereferenced, so a handle that is not in the table is
  // refused unread. The copy is made under the lock, so that RegCloseKey on another thread cannot
  // free the key halfway through.
  if (!table.open.count(open)) return false;
  out = *open;
  return true;
}

// Copies the key to the heap and lists it in the table; its address becomes the handle, which the
// caller must give back through RegCloseKey.
HKEY Publish(const OpenKey& key) {
  auto* open = new OpenKey(key);
  KeyTable& table = Keys();
  std::lock_guard<std::mutex> guard(table.lock);
  table.open.insert(open);
  return reinterpret_cast<HKEY>(open);
}

bool ValidName(const std::string& path) {
  // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, pass; as negative chars they would be
  // refused with the control characters.
  for (unsigned char c : path)
    if (c < 0x20) return false;
  return true;
}

// Copies a name with its terminator; ERROR_MORE_DATA when it does not fit.
LONG CopyName(const std::string& name, LPSTR buffer, DWORD* size) {
  if (!buffer || !size) return ERROR_INVALID_PARAMETER;
  // The size comes in counting the terminator and goes out without it: "abc" needs room for 4 and
  // reports 3. When the name does not fit, the size is left as it was.
  if (*size < name.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Reports type and size and copies the data when there is room.
LONG CopyData(const VrRegistryValue& value, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (type) *type = value.type;
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  if (!dataSize) return ERROR_SUCCESS;
  const DWORD needed = static_cast<DWORD>(value.data.size());
  // Saved before the size is overwritten, because the size needed is reported even when the data
  // does not fit: a caller with room for 4 bytes of a 10-byte value gets 10 and ERROR_MORE_DATA.
  // Null data asks for the size alone.
  const DWORD room = *dataSize;
  *dataSize = needed;
  if (!data) return ERROR_SUCCESS;
  if (room < needed) return ERROR_MORE_DATA;
  if (needed) std::memcpy(data, value.data.data(), needed);
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey parent;
  if (!Resolve(key, parent)) return ERROR_INVALID_HANDLE;
  OpenKey opened{parent.hive, VrRegistryHive::JoinPath(parent.path, subKey ? subKey : ""),
                 HiveWritable(parent.hive) && WantsWrite(access)};
  // Tested before the look-up, so asking to write in a read-only hive is denied even when the key
  // does not exist.
  if (WantsWrite(access) && !HiveWritable(parent.hive)) return ERROR_ACCESS_DENIED;
  bool exists = false;
  DocumentOf(opened.hive).Read([&](VrRegistryHive& hive) { exists = hive.FindKey(opened.path) != nullptr; });
  if (!exists) return ERROR_FILE_NOT_FOUND;
  *result = Publish(opened);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                     DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey parent;
  if (!Resolve(key, parent)) return ERROR_INVALID_HANDLE;
  if (!HiveWritable(parent.hive)) return ERROR_ACCESS_DENIED;
  // The access mask is not consulted: the handle can always write, since read-only hives were
  // turned away above.
  OpenKey opened{parent.hive, VrRegistryHive::JoinPath(parent.path, subKey ? subKey : ""), true};
  if (!ValidName(opened.path)) return ERROR_INVALID_PARAMETER;
  bool created = false;
  const LONG error = DocumentOf(opened.hive).Change([&](VrRegistryHive& hive) {
    hive.CreateKey(opened.path, &created);
    return ERROR_SUCCESS;
  });
  // No handle is published and no disposition reported unless the change went through.
  if (error != ERROR_SUCCESS) return error;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = Publish(opened);
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  auto* open = reinterpret_cast<OpenKey*>(key);
  {
    KeyTable& table = Keys();
    std::lock_guard<std::mutex> guard(table.lock);
    // When two threads close the same handle, only one erases it and goes on to the delete; the
    // other gets ERROR_INVALID_HANDLE. Once erased, the key can no longer be reached through
    // Resolve, so it is freed outside the lock.
    if (!table.open.erase(open)) return ERROR_INVALID_HANDLE;
  }
  delete open;
  return ERROR_SUCCESS;
}

namespace {

// Runs the reader on the key the handle stands for: ERROR_INVALID_HANDLE for
// a bad handle, ERROR_FILE_NOT_FOUND when the key is gone, else its result.
LONG ReadKey(HKEY key, const std::function<LONG(VrRegistryHive&, VrRegistryKey&, const OpenKey&)>& reader) {
  // A copy, so the call can finish even if another thread closes the handle meanwhile.
  OpenKey opened;
  if (!Resolve(key, opened)) return ERROR_INVALID_HANDLE;
  LONG result = ERROR_FILE_NOT_FOUND;
  DocumentOf(opened.hive).Read([&](VrRegistryHive& hive) {
    if (VrRegistryKey* entry = hive.FindKey(opened.path)) result = reader(hive, *entry, opened);
  });
  return result;
}

// Runs the change on the key of a handle opened for writing and stores it.
LONG ChangeKey(HKEY key, const std::function<LONG(VrRegistryKey&)>& change) {
  OpenKey opened;
  if (!Resolve(key, opened)) return ERROR_INVALID_HANDLE;
  if (!opened.writable) return ERROR_ACCESS_DENIED;
  return DocumentOf(opened.hive).Change([&](VrRegistryHive& hive) -> LONG {
    VrRegistryKey* entry = hive.FindKey(opened.path);
    return entry ? change(*entry) : ERROR_FILE_NOT_FOUND;  // deleted meanwhile
  });
}

}  // namespace

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  return ReadKey(key, [&](VrRegistryHive&, VrRegistryKey& entry, const OpenKey&) -> LONG {
    // A null name means the same as an empty one: the key's unnamed value.
    const VrRegistryValue* value = VrRegistryHive::FindValue(entry, valueName ? valueName : "");
    return value ? CopyData(*value, type, data, dataSize) : ERROR_FILE_NOT_FOUND;
  });
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  // Null data is accepted with a size of 0, which stores an empty value.
  if (!data && dataSize) return ERROR_INVALID_PARAMETER;
  const std::string name = valueName ? valueName : "";
  return ChangeKey(key, [&](VrRegistryKey& entry) -> LONG {
    VrRegistryHive::SetValue(entry, name, type, data, dataSize);
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
  const std::string name = valueName ? valueName : "";
  return ChangeKey(key, [&](VrRegistryKey& entry) -> LONG {
    return VrRegistryHive::DeleteValue(entry, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  OpenKey opened;
  if (!Resolve(key, opened)) return ERROR_INVALID_HANDLE;
  if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
  // As on Windows, the access the parent handle was opened with does not matter here; only the
  // hive has to allow writing.
  if (!HiveWritable(opened.hive)) return ERROR_ACCESS_DENIED;
  const std::string path = VrRegistryHive::JoinPath(opened.path, subKey);
  // An empty path is the hive's root, which cannot be deleted.
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  return DocumentOf(opened.hive).Change([&](VrRegistryHive& hive) -> LONG {
    if (!hive.FindKey(path)) return ERROR_FILE_NOT_FOUND;
    // Keys are not deleted recursively: a tree has to be removed from its leaves upwards.
    if (!hive.SubKeyNames(path).empty()) return ERROR_ACCESS_DENIED;
    hive.DeleteKey(path);
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD*, LPSTR keyClass, DWORD* classSize,
                   FILETIME* lastWriteTime) {
  const LONG result = ReadKey(key, [&](VrRegistryHive& hive, VrRegistryKey&, const OpenKey& opened) -> LONG {
    // The list is taken afresh on each call, so subkeys created or deleted between calls can shift
    // what an index stands for.
    const std::vector<std::string> names = hive.SubKeyNames(opened.path);
    return index < names.size() ? CopyName(names[index], name, nameSize) : ERROR_NO_MORE_ITEMS;
  });
  if (result == ERROR_SUCCESS) {
    // The class is reported as empty and the write time as zero whatever the key; on failure these
    // outputs are left alone.
    if (keyClass && classSize && *classSize) keyClass[0] = '\0';
    if (classSize) *classSize = 0;
    if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
  }
  return result;
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, DWORD* valueNameSize, DWORD*, DWORD* type, BYTE* data,
                   DWORD* dataSize) {
  return ReadKey(key, [&](VrRegistryHive&, VrRegistryKey& entry, const OpenKey&) -> LONG {
    if (index >= entry.values.size()) return ERROR_NO_MORE_ITEMS;
    const VrRegistryValue& value = entry.values[index];
    // The name goes first, and if it does not fit, type and data stay untouched. If only the data
    // does not fit, the name's size has already been replaced: after "abc" it is 3, too small for
    // the 4 a second try needs, so the caller must set it again.
    const LONG named = CopyName(value.name, valueName, valueNameSize);
    return named == ERROR_SUCCESS ? CopyData(value, type, data, dataSize) : named;
  });
}
