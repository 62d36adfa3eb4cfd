// Common base of the processing library's filter objects. Filters are made
// by factory functions, used by one thread at a time and destroyed by their
// one owner with Release; they are not reference counted.
#pragma once

class TPLFilter {
 public:
  TPLFilter(const TPLFilter&) = delete;
  TPLFilter& operator=(const TPLFilter&) = delete;

  // Destroys and frees the filter.
  virtual void Release() { delete this; }

 protected:
  TPLFilter() = default;
  virtual ~TPLFilter() = default;
};
