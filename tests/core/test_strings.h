// String-table entries that only the tests need, registered with the test
// program's own resources while a test runs.
#pragma once

#include <string>

#include "platform/resources.h"

class TestStringTable {
 public:
  static constexpr UINT kExactly255 = 0xFE01;
  static constexpr UINT kExactly256 = 0xFE02;
  static constexpr UINT kLong = 0xFE03;

  TestStringTable();
  ~TestStringTable();
  static const std::string& Text(UINT id);

 private:
  static std::string s_texts[3];
  VrResourceEntry m_entries[3];
};
