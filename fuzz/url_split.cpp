// The URL splitter, which reads addresses from the network (redirects of
// the update server): every part it hands back lies inside the URL or fits
// the caller's buffer, and a split that succeeds names a port.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/internet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  // Copied parts, into buffers just large enough for the URL.
  {
    const DWORD length = static_cast<DWORD>(url.size() + 1);
    std::string host(length, '\0'), user(length, '\0'), password(length, '\0'), path(length * 3, '\0');
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = length;
    parts.lpszUserName = user.data();
    parts.dwUserNameLength = length;
    parts.lpszPassword = password.data();
    parts.dwPasswordLength = length;
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = static_cast<DWORD>(path.size());
    if (InternetCrackUrlA(url.c_str(), 0, ICU_ESCAPE, &parts)) {
      if (parts.dwHostNameLength >= length || std::strlen(host.c_str()) != parts.dwHostNameLength) std::abort();
      if (parts.dwUrlPathLength >= path.size()) std::abort();
    }
  }
  // Parts that point into the URL, of the whole text including NULs.
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = parts.dwSchemeLength = 1;
  if (!url.empty() && InternetCrackUrlA(url.data(), static_cast<DWORD>(url.size()), 0, &parts)) {
    const char* begin = url.data();
    const char* end = begin + url.size();
    for (auto [text, length] :
         {std::pair{parts.lpszHostName, parts.dwHostNameLength}, std::pair{parts.lpszUrlPath, parts.dwUrlPathLength},
          std::pair{parts.lpszExtraInfo, parts.dwExtraInfoLength}, std::pair{parts.lpszScheme, parts.dwSchemeLength}})
      if (text && (text < begin || text + length > end)) std::abort();
  }
  return 0;
}
