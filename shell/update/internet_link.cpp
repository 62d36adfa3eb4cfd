/*
 * Counts the users of one shared WinINet session handle and keeps track of a dial-up connection
 * made here. The handle and the count are separate: CloseNow drops the handle but leaves the
 * count, so users can exist while GetHandle returns null. One recursive lock guards both, along
 * with the dialled flag.
 */
#include "shell/update/internet_link.h"

#include "platform/library.h"

namespace {
constexpr DWORD kDialUnattended = 0x20000;
constexpr DWORD kAutodialUnattended = 2;
}  // namespace

CInternetLink& CInternetLink::Get() {
  static CInternetLink link;
  return link;
}

void CInternetLink::AddRef() {
  std::lock_guard<VrRecursiveMutex> guard(m_lock);
  ++m_count;
  // Tests the handle, not the count, so a session is also reopened after CloseNow or a failed
  // open.
  if (!m_internet) {
    char agent[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, agent, sizeof agent);
    m_internet = InternetOpenA(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  }
}

void CInternetLink::Release() {
  std::lock_guard<VrRecursiveMutex> guard(m_lock);
  // A surplus Release leaves the count at 0 and does nothing. HangUp takes the same lock again,
  // which works because it is recursive.
  if (m_count > 0 && --m_count == 0) {
    HangUp();
    if (m_internet) InternetCloseHandle(m_internet);
    m_internet = nullptr;
  }
}

HINTERNET CInternetLink::GetHandle() {
  std::lock_guard<VrRecursiveMutex> guard(m_lock);
  return m_internet;
}

void CInternetLink::CloseNow() {
  std::lock_guard<VrRecursiveMutex> guard(m_lock);
  if (m_internet) InternetCloseHandle(m_internet);
  m_internet = nullptr;
}

BOOL CInternetLink::IsConnected() {
  DWORD flags = 0;
  BOOL state = InternetGetConnectedState(&flags, 0);
  if (!(flags & INTERNET_RAS_INSTALLED) || (flags & INTERNET_CONNECTION_OFFLINE)) return FALSE;
  if (flags & INTERNET_CONNECTION_LAN) return TRUE;
  return (flags & INTERNET_CONNECTION_MODEM) && state;
}

BOOL CInternetLink::Dial(DWORD flags) {
  if (IsConnected()) return TRUE;
  DWORD state = 0;
  InternetGetConnectedState(&state, 0);
  // Without the unattended bit in flags, nothing is dialled and the result is FALSE.
  if ((state & INTERNET_CONNECTION_OFFLINE) || !(state & INTERNET_CONNECTION_MODEM) || !(flags & kDialUnattended))
    return FALSE;
  std::lock_guard<VrRecursiveMutex> guard(m_lock);
  m_dialled = InternetAutodial(kAutodialUnattended, nullptr);
  return m_dialled;
}

void CInternetLink::HangUp() {
  std::lock_guard<VrRecursiveMutex> guard(m_lock);
  DWORD state = 0;
  InternetGetConnectedState(&state, 0);
  if (m_dialled && (state & INTERNET_CONNECTION_MODEM)) InternetAutodialHangup(0);
  m_dialled = FALSE;
}
