// Critical sections: re-entrant locks for the threads of one process. The
// record holds the lock itself, so it works without allocation (also during
// static initialisation) and never fails.
#pragma once

#include "platform/types.h"

struct CRITICAL_SECTION {
  alignas(8) unsigned char storage[48];
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
