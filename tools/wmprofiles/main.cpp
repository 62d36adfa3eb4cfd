// Build tool: compiles the text description of the Windows Media export
// presets (plugins/wmv/presets/wmprofile.txt) into the preset file, a
// binary settings document: one child per section, one child per preset
// with "Name", "Description" and "ProfileData" (the profile text in UTF-16
// with its terminating NUL).
//   wmprofiles <description> <output>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/store/store_file.h"
#include "core/store/store_node.h"

namespace {

// Picks the sequence length from the lead byte: the bytes C3 A9 become (0x03 << 6) | 0x29 = 0xE9.
// A sequence cut short by the end of the text makes the whole result empty, which the caller
// reports as an error.
std::u16string Utf16(const std::string& text) {
  // The description is ASCII and UTF-8; characters beyond the first plane are not used.
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += c;
      i += 1;
    } else if ((c >> 5) == 6 && i + 1 < text.size()) {
      out += static_cast<char16_t>(((c & 0x1F) << 6) | (text[i + 1] & 0x3F));
      i += 2;
    } else if (i + 2 < text.size()) {
      out += static_cast<char16_t>(((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F));
      i += 3;
    } else {
      return {};
    }
  }
  return out;
}

// Writes *rest only on a match. The prefixes used here end in a space, so a line "Name:" without
// one does not match and becomes profile text.
bool StartsWith(const std::string& line, const char* prefix, std::string* rest) {
  const std::string p(prefix);
  if (line.compare(0, p.size(), p) != 0) return false;
  *rest = line.substr(p.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wmprofiles <description> <output>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "wmprofiles: cannot read %s\n", argv[1]);
    return 1;
  }
  CTAFStoreFile file;
  if (!file.Create(argv[2], kStoreTagTAF, TRUE, nullptr)) {
    std::fprintf(stderr, "wmprofiles: cannot create %s\n", argv[2]);
    return 1;
  }
  CTAFStoreNode* section = nullptr;
  int presetNumber = 0;
  std::string line, rest, name, description, profile;
  bool inPreset = false;
  int lineNumber = 0;
  // Returns 1 so that main can report and leave in one statement.
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "%s:%d: %s\n", argv[1], lineNumber, what);
    if (section) section->Release();
    return 1;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    // Inside a preset, blank lines and lines starting with '#' belong to the profile text and are
    // kept.
    if (!inPreset && (line.empty() || line[0] == '#')) continue;
    if (!inPreset && StartsWith(line, "section ", &rest)) {
      if (section) section->Release();
      section = file.GetRoot()->OpenOrCreateChild(rest.c_str());
      // Numbering starts again at Preset00 in each section.
      presetNumber = 0;
    } else if (!inPreset && line == "preset") {
      if (!section) return fail("a preset outside a section");
      inPreset = true;
      name.clear();
      description.clear();
      profile.clear();
    } else if (inPreset && StartsWith(line, "Name: ", &rest)) {
      // Recognised anywhere between "preset" and "end", so the profile text cannot contain a line
      // that begins this way; a later one replaces the earlier.
      name = rest;
    } else if (inPreset && StartsWith(line, "Description: ", &rest)) {
      description = rest;
    } else if (inPreset && line == "end") {
      inPreset = false;
      const std::u16string data = Utf16("profile " + name + "\n" + profile);
      // The converted text starts with "profile ", so data is empty only when Utf16 gave up on a
      // broken sequence.
      if (name.empty() || data.empty()) return fail("a preset needs a name and a profile");
      char child[32];
      std::snprintf(child, sizeof child, "Preset%02d", presetNumber++);
      CTAFStoreNode* node = section->OpenOrCreateChild(child);
      // The chain stops at the first failure, including a null node. The size is in bytes and
      // counts the terminating NUL: 10 characters take 22 bytes.
      const bool written =
          node && node->SetString("Name", name.c_str()) && node->SetString("Description", description.c_str()) &&
          node->SetBinary("ProfileData", data.c_str(), static_cast<DWORD>((data.size() + 1) * sizeof(char16_t)));
      // Released before the result is tested, so the failing path gives up the node as well.
      if (node) node->Release();
      if (!written) return fail("cannot write the preset");
    } else if (inPreset) {
      // getline strips the newline, so it is put back.
      profile += line + "\n";
    } else {
      return fail("a line outside a preset");
    }
  }
  if (section) section->Release();
  if (inPreset) return fail("a preset without its end");
  // A failure to close the file counts as a failed build step.
  return file.Close() ? 0 : 1;
}
