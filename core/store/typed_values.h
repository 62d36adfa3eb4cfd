// Doubles, vectors of two or three doubles and keyword flag sets kept in a
// node: as text in the XML form (readable), binary in the container (exact
// and compact). The readers accept either form.
#pragma once

#include "core/store/store_node.h"

BOOL ReadDoubleValue(CTAFStoreNode* node, LPCSTR name, double& value);
BOOL WriteDoubleValue(CTAFStoreNode* node, LPCSTR name, double value);
BOOL ReadVector2Value(CTAFStoreNode* node, LPCSTR name, double (&value)[2]);
BOOL WriteVector2Value(CTAFStoreNode* node, LPCSTR name, double x, double y);
BOOL ReadVector3Value(CTAFStoreNode* node, LPCSTR name, double (&value)[3]);
BOOL WriteVector3Value(CTAFStoreNode* node, LPCSTR name, double x, double y, double z);

// keywords: NUL-terminated keywords ended by an empty one; keyword k stands
// for the bit 1 << k. A value that is not a DWORD and whose text starts with
// something other than a digit is read as keywords, else as a number.
DWORD ReadFlagsValue(CTAFStoreNode* node, LPCSTR name, LPCSTR keywords, DWORD def);
// Keywords separated by '|' (blanks around them allowed), compared without
// regard to case over the token's length; unknown and empty tokens add nothing.
DWORD ParseFlagKeywords(LPCSTR text, LPCSTR keywords);
