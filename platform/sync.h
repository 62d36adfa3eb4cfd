// Waitable objects: events (manual or auto reset), counting semaphores and
// mutexes, the waits on them and the closing of their handles. Named events
// and semaphores are shared within the process; a named mutex is shared
// with other processes through a lock file in the temporary folder.
#pragma once

#include "platform/types.h"

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

#define SYNCHRONIZE 0x00100000u
#define EVENT_ALL_ACCESS 0x001F0003u
#define MUTEX_ALL_ACCESS 0x001F0001u
#define SEMAPHORE_ALL_ACCESS 0x001F0003u

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
HANDLE OpenEventA(DWORD access, BOOL inherit, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
// Fails (ERROR_TOO_MANY_POSTS) without change when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

// A mutex is owned by one thread at a time and re-entrant for it. With a
// name it is also exclusive between processes; GetLastError() is
// ERROR_ALREADY_EXISTS after CreateMutexA when the name was open already
// (in this or another process).
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
// Null (ERROR_FILE_NOT_FOUND) unless some process has the named mutex open.
HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// WAIT_OBJECT_0 when the object was signalled (and taken: an auto-reset
// event is reset, a semaphore counted down, a mutex owned), WAIT_TIMEOUT
// when the time ran out, WAIT_FAILED for a handle that is not waitable.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Waits for any one (waitAll false: WAIT_OBJECT_0 + its index) or all of the
// objects. All of them are taken together or not at all: a wait that times
// out takes nothing. An object named twice in such a wait fails it
// (ERROR_INVALID_PARAMETER).
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

BOOL CloseHandle(HANDLE handle);
