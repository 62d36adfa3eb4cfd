/*
 * Registers a document type with a freedesktop desktop by writing a shared-mime-info package and a
 * desktop entry under the user's data folder. VrRegisterFileAssociation builds both texts in
 * memory, escaping values for XML and quoting the command, and hands them to WriteFile, which
 * creates missing folders and replaces the target by rename. Only when both are in place does
 * ChooseDefault look at mimeapps.list, so a default never names an entry that failed to be
 * written.
 */
#include "platform/file_association.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/xdg_folders.h"

namespace {

// Tries mkdir on every prefix that ends before a '/' or at the end of the string: "/a/b" gives
// "/a", then "/a/b". Starting at 1 skips the empty prefix in front of a leading '/'.
bool MakeFolders(const std::string& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Writes through a temporary file renamed over the target.
bool WriteFile(const std::string& folder, const std::string& name, const std::string& text) {
  if (!MakeFolders(folder)) return false;
  const std::string path = folder + "/" + name, temporary = path + ".tmp";
  {
    // The inner block closes the stream before the rename below. The flush brings a write error,
    // such as a full disk, to light while the old target is still untouched.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  // The temporary file lies in the target's own folder, so the rename stays on one file system and
  // a reader finds the old text or the new, never a part.
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A command line argument quoted as desktop entries want it.
std::string DesktopQuote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // These four keep a meaning inside double quotes, so each gets a backslash: a$b becomes
    // "a\$b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Names the entry the type's default unless a default is chosen already.
void ChooseDefault(const std::string& mimeType, const std::string& desktopFile) {
  const std::string path = VrXdgConfigHome() + "/mimeapps.list";
  std::ifstream in(path);
  std::stringstream content;
  // A missing list leaves the text empty, and a new one is then started below.
  content << in.rdbuf();
  std::string text = content.str();
  // The '=' belongs to the key, so a type whose name merely begins the same way does not match.
  const std::string key = mimeType + "=";
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(key, 0) == 0) return;  // someone chose a default already
  const std::string section = "[Default Applications]";
  const std::string entry = key + desktopFile + "\n";
  size_t at = text.find(section);
  if (at == std::string::npos) {
    // Without this, a last line lacking its newline would run into the section header.
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += section + "\n" + entry;
  } else {
    size_t end = text.find('\n', at);
    text.insert(end == std::string::npos ? text.size() : end + 1, entry);
  }
  WriteFile(VrXdgConfigHome(), "mimeapps.list", text);
}

}  // namespace

bool VrRegisterFileAssociation(const VrFileAssociation& a) {
  const std::string data = VrXdgDataHome();
  std::string pattern = a.pattern;
  std::string mime =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" +
      XmlEscape(a.mimeType) + "\">\n    <comment>" + XmlEscape(a.comment) + "</comment>\n    <glob pattern=\"" +
      XmlEscape(pattern) + "\" case-sensitive=\"false\"/>\n" + "  </mime-type>\n</mime-info>\n";
  const std::string desktopFile = std::string(a.desktopName) + ".desktop";
  std::string entry = "[Desktop Entry]\nType=Application\nName=" + std::string(a.appName) +
                      "\nExec=" + DesktopQuote(a.command) + " %f\nMimeType=" + a.mimeType +
                      ";\nTerminal=false\nCategories=Graphics;AudioVideo;\n";
  const std::string mimeName = std::string(a.desktopName) + ".xml";
  bool ok = WriteFile(data + "/mime/packages", mimeName, mime) && WriteFile(data + "/applications", desktopFile, entry);
  // The result tells only of the two files; a default that could not be recorded does not change
  // it.
  if (ok) ChooseDefault(a.mimeType, desktopFile);
  return ok;
}
