#include "platform/registry_hive.h"

#include "platform/registry.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[5];
          std::snprintf(escape, sizeof escape, "\\x%02x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted string at text[pos] ('"' expected); pos ends after the closing quote.
bool Unquote(const std::string& text, size_t& pos, std::string& out) {
  if (pos >= text.size() || text[pos] != '"') return false;
  out.clear();
  for (++pos; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++pos >= text.size()) return false;
    switch (text[pos]) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        if (pos + 2 >= text.size()) return false;
        const int high = HexDigit(text[pos + 1]), low = HexDigit(text[pos + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        pos += 2;
        break;
      }
      default:
        out += text[pos];
    }
  }
  return false;
}

bool IsPlainString(const VrRegistryValue& value) {
  if (value.type != REG_SZ || value.data.empty() || value.data.back() != 0) return false;
  return std::find(value.data.begin(), value.data.end() - 1, 0) == value.data.end() - 1;
}

std::string DataText(const VrRegistryValue& value) {
  char number[32];
  if (IsPlainString(value)) return "sz:" + Quote(std::string(value.data.begin(), value.data.end() - 1));
  if (value.type == REG_DWORD && value.data.size() == 4) {
    uint32_t v;
    std::memcpy(&v, value.data.data(), 4);
    std::snprintf(number, sizeof number, "dword:%08" PRIx32, v);
    return number;
  }
  if (value.type == REG_QWORD && value.data.size() == 8) {
    uint64_t v;
    std::memcpy(&v, value.data.data(), 8);
    std::snprintf(number, sizeof number, "qword:%016" PRIx64, v);
    return number;
  }
  std::snprintf(number, sizeof number, "hex(%" PRIu32 "):", value.type);
  std::string out = number;
  for (size_t i = 0; i < value.data.size(); ++i) {
    std::snprintf(number, sizeof number, i ? ",%02x" : "%02x", value.data[i]);
    out += number;
  }
  return out;
}

bool ParseHexNumber(const std::string& text, size_t digits, uint64_t& out) {
  if (text.empty() || text.size() > digits) return false;
  out = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    out = out * 16 + static_cast<uint64_t>(d);
  }
  return true;
}

bool ParseData(const std::string& text, VrRegistryValue& value) {
  uint64_t number = 0;
  if (text.rfind("sz:", 0) == 0) {
    size_t pos = 3;
    std::string s;
    if (!Unquote(text, pos, s)) return false;
    value.type = REG_SZ;
    value.data.assign(s.begin(), s.end());
    value.data.push_back(0);
    return true;
  }
  if (text.rfind("dword:", 0) == 0) {
    if (!ParseHexNumber(text.substr(6), 8, number)) return false;
    const uint32_t v = static_cast<uint32_t>(number);
    value.type = REG_DWORD;
    value.data.resize(4);
    std::memcpy(value.data.data(), &v, 4);
    return true;
  }
  if (text.rfind("qword:", 0) == 0) {
    if (!ParseHexNumber(text.substr(6), 16, number)) return false;
    value.type = REG_QWORD;
    value.data.resize(8);
    std::memcpy(value.data.data(), &number, 8);
    return true;
  }
  if (text.rfind("hex(", 0) == 0) {
    const size_t close = text.find("):");
    if (close == std::string::npos) return false;
    char* end = nullptr;
    const unsigned long type = std::strtoul(text.c_str() + 4, &end, 10);
    if (end != text.c_str() + close) return false;
    value.type = static_cast<DWORD>(type);
    value.data.clear();
    std::string bytes = text.substr(close + 2);
    size_t pos = 0;
    while (pos < bytes.size()) {
      const size_t comma = std::min(bytes.find(',', pos), bytes.size());
      if (!ParseHexNumber(bytes.substr(pos, comma - pos), 2, number)) return false;
      value.data.push_back(static_cast<BYTE>(number));
      pos = comma + 1;
    }
    return true;
  }
  return false;
}

}  // namespace

VrRegistryHive::VrRegistryHive() { m_keys[""] = VrRegistryKey{}; }

std::string VrRegistryHive::Fold(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string VrRegistryHive::NormalizePath(const std::string& path) {
  std::string out;
  size_t pos = 0;
  while (pos <= path.size()) {
    const size_t next = std::min(path.find('\\', pos), path.size());
    if (next > pos) {
      if (!out.empty()) out += '\\';
      out.append(path, pos, next - pos);
    }
    pos = next + 1;
  }
  return out;
}

std::string VrRegistryHive::JoinPath(const std::string& parent, const std::string& child) {
  return NormalizePath(parent + "\\" + child);
}

VrRegistryKey* VrRegistryHive::FindKey(const std::string& path) {
  auto found = m_keys.find(Fold(path));
  return found == m_keys.end() ? nullptr : &found->second;
}

VrRegistryKey* VrRegistryHive::CreateKey(const std::string& path, bool* created) {
  if (created) *created = false;
  VrRegistryKey* key = &m_keys[""];
  std::string sofar;
  size_t pos = 0;
  while (pos < path.size()) {
    const size_t next = std::min(path.find('\\', pos), path.size());
    // Keep the case of components that exist already.
    const std::string candidate =
        sofar.empty() ? path.substr(pos, next - pos) : sofar + "\\" + path.substr(pos, next - pos);
    VrRegistryKey& entry = m_keys[Fold(candidate)];
    if (entry.path.empty()) {
      entry.path = candidate;
      if (created) *created = true;
    }
    sofar = entry.path;
    key = &entry;
    pos = next + 1;
  }
  return key;
}

std::vector<std::string> VrRegistryHive::SubKeyNames(const std::string& path) const {
  std::vector<std::string> names;
  const std::string prefix = path.empty() ? "" : Fold(path) + "\\";
  for (auto it = m_keys.lower_bound(prefix); it != m_keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    if (it->first.size() == prefix.size()) continue;
    if (it->first.find('\\', prefix.size()) != std::string::npos) continue;
    names.push_back(it->second.path.substr(prefix.size()));
  }
  return names;
}

bool VrRegistryHive::DeleteKey(const std::string& path) {
  if (path.empty()) return false;
  return m_keys.erase(Fold(path)) == 1;
}

VrRegistryValue* VrRegistryHive::FindValue(VrRegistryKey& key, const std::string& name) {
  const std::string folded = Fold(name);
  for (VrRegistryValue& value : key.values)
    if (Fold(value.name) == folded) return &value;
  return nullptr;
}

void VrRegistryHive::SetValue(VrRegistryKey& key, const std::string& name, DWORD type, const BYTE* data, size_t size) {
  VrRegistryValue* value = FindValue(key, name);
  if (!value) {
    key.values.push_back(VrRegistryValue{name, 0, {}});
    value = &key.values.back();
  }
  value->type = type;
  if (size)
    value->data.assign(data, data + size);
  else
    value->data.clear();
}

bool VrRegistryHive::DeleteValue(VrRegistryKey& key, const std::string& name) {
  const std::string folded = Fold(name);
  for (auto it = key.values.begin(); it != key.values.end(); ++it)
    if (Fold(it->name) == folded) {
      key.values.erase(it);
      return true;
    }
  return false;
}

std::string VrRegistryHive::ToText() const {
  std::string out = "; Registry hive: one [key] line, then one line per value.\n";
  for (const auto& [folded, key] : m_keys) {
    if (!folded.empty() || !key.values.empty()) out += "\n[" + key.path + "]\n";
    for (const VrRegistryValue& value : key.values)
      out += (value.name.empty() ? std::string("@") : Quote(value.name)) + "=" + DataText(value) + "\n";
  }
  return out;
}

VrRegistryHive VrRegistryHive::FromText(const std::string& text) {
  VrRegistryHive hive;
  VrRegistryKey* key = hive.FindKey("");
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const size_t close = line.rfind(']');
      if (close == std::string::npos) continue;
      key = hive.CreateKey(NormalizePath(line.substr(1, close - 1)), nullptr);
      continue;
    }
    // A value line; one that cannot be read is skipped.
    VrRegistryValue value;
    size_t pos = 0;
    if (line[0] == '@') {
      pos = 1;
    } else if (!Unquote(line, pos, value.name)) {
      continue;
    }
    if (pos >= line.size() || line[pos] != '=') continue;
    if (!ParseData(line.substr(pos + 1), value)) continue;
    SetValue(*key, value.name, value.type, value.data.data(), value.data.size());
  }
  return hive;
}
