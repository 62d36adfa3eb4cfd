/*
 * Registers three string entries for the lifetime of a TestStringTable object, with texts of 255,
 * 256 and 602 bytes. The entries point into the static s_texts, whose address is also the key that
 * the destructor uses to unregister them.
 */
#include "test_strings.h"

std::string TestStringTable::s_texts[3] = {std::string(255, 'a'), std::string(256, 'b'),
                                           std::string(600, 'c') + "\xC3\xA9"};

TestStringTable::TestStringTable() {
  const UINT ids[3] = {kExactly255, kExactly256, kLong};
  for (int i = 0; i < 3; ++i)
    m_entries[i] = {nullptr,
                    6,
                    nullptr,
                    ids[i],
                    1033,
                    reinterpret_cast<const unsigned char*>(s_texts[i].c_str()),
                    static_cast<uint32_t>(s_texts[i].size() + 1)};
  // Anchored in the test program, so the entries join its string table.
  VrRegisterModuleResources(&s_texts, m_entries, 3);
}

TestStringTable::~TestStringTable() { VrUnregisterModuleResources(&s_texts); }

// Relies on consecutive ids in the order of s_texts: 0xFE03 gives index 2.
const std::string& TestStringTable::Text(UINT id) { return s_texts[id - kExactly255]; }
