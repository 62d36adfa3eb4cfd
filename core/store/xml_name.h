// Value and child names of the store as XML element and attribute names.
// Bytes that a name may not hold (and a first character that may not start
// one, or a leading "xml") are written as "_hh_" with two lowercase hex
// digits; an underscore that would read as such an escape is escaped itself.
#pragma once

#include <cstdint>
#include <string>

namespace xml_name {

// Value types of the store that carry a suffix in typed-name documents.
const char* TypeSuffix(uint32_t valueType);  // ".BIN", ".DWD", ".QWD", ".DBL" or ""

std::string Escape(const char* name);

// The store name of an element or attribute name. With typeOut, a suffix of
// four characters starting with '.' gives the value type (unknown suffixes
// mean a string) and is removed unless the type is a string.
std::string Unescape(const char* xmlName, uint32_t* typeOut = nullptr);

// The value type of a suffix such as ".DWD" (4 for anything unknown).
uint32_t TypeOfSuffix(const char* suffix);

}  // namespace xml_name
