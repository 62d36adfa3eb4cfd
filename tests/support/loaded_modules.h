// Whether a shared object of the given file name is mapped in this process.
#pragma once

#include <link.h>

#include <cstring>

namespace vrtest {

inline bool IsMapped(const char* fileName) {
  struct Query {
    const char* name;
    bool found;
  } query{fileName, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        auto* q = static_cast<Query*>(data);
        const char* slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
        if (slash && std::strcmp(slash + 1, q->name) == 0) q->found = true;
        return 0;
      },
      &query);
  return query.found;
}

}  // namespace vrtest
