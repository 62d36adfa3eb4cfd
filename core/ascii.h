// Byte tests on 8-bit text that leave multi-byte (UTF-8) sequences alone.
#pragma once

inline bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
