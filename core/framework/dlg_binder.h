// Dialog control binders: each ties one control (with its buddy edit, spin
// or slider) to a value in a record the dialog's caller owns, addressed by
// byte offset. Binders form a chain headed by a root in the dialog; the
// dialog hands every message to the chain first. WM_INITDIALOG attaches
// the binders and loads the record into the controls, notifications update
// the values and tell the root, and OK stores the values back.
#pragma once

#include "platform/win/win.h"

class ClDlgBinder {
 public:
  ClDlgBinder() = default;
  ClDlgBinder(const ClDlgBinder&) = delete;
  ClDlgBinder& operator=(const ClDlgBinder&) = delete;
  // A binder that goes before its chain (a member of a dialog whose root
  // is a base) takes itself out of the chain.
  virtual ~ClDlgBinder();

  // A bound value changed; passed along the chain to the root's handler.
  virtual void OnChanged(UINT controlId, BOOL tracking);
  // Detaches the rest of the chain; an auto-deleting binder deletes itself.
  virtual void Detach();
  // WM_INITDIALOG attaches; everything else goes down the chain (0 at its end).
  virtual int OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL Attach(HWND dialog, LPARAM lParam) = 0;
  virtual void Load(const void* record);
  virtual void Store(void* record);

  void Append(ClDlgBinder* binder);
  void SetAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }
  HWND GetWindow() const { return m_window; }
  ClDlgBinder* GetNext() const { return m_next; }

 protected:
  // Detaches the binders after this one.
  void DetachRest();

  HWND m_window = nullptr;
  ClDlgBinder* m_next = nullptr;
  ClDlgBinder* m_prev = nullptr;
  bool m_autoDelete = false;
};

// The head of the chain, in the dialog: it knows the dialog and the record.
class ClDlgBinderRoot : public ClDlgBinder {
 public:
  ~ClDlgBinderRoot() override;
  // Keeps the dialog and attaches the chain; TRUE for an empty chain.
  BOOL Attach(HWND dialog, LPARAM lParam) override;
  // Attaches, then loads the bound record.
  BOOL AttachAndLoad(HWND dialog, LPARAM lParam);
  void OnChanged(UINT, BOOL) override {}

  void SetRecord(void* record) { m_record = record; }
  void* GetRecord() const { return m_record; }
  // The whole chain from the record, and back.
  void LoadRecord() { Load(m_record); }
  void StoreRecord() { Store(m_record); }

 protected:
  void* m_record = nullptr;
};

// A binder of one control by id. Unbound at first: no root, id -1.
class ClCtrlBinder : public ClDlgBinder {
 public:
  virtual void Enable(BOOL enable);
  virtual int OnCommand(HWND dialog, WPARAM wParam, LPARAM lParam);
  virtual int OnNotify(HWND dialog, NMHDR* header);

  void Bind(ClDlgBinderRoot* root, int controlId, int recordOffset);
  BOOL Attach(HWND dialog, LPARAM lParam) override;
  int OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
  int GetControlId() const { return m_controlId; }

 protected:
  // The dialog the root stands for; null before it exists.
  HWND Dialog() const { return m_root ? m_root->GetWindow() : nullptr; }
  HWND Item(int id) const;
  void Changed(BOOL tracking);
  template <typename T>
  T* At(void* record) const {
    return reinterpret_cast<T*>(static_cast<char*>(record) + m_offset);
  }
  template <typename T>
  const T* At(const void* record) const {
    return reinterpret_cast<const T*>(static_cast<const char*>(record) + m_offset);
  }

  int m_controlId = -1;
  ClDlgBinderRoot* m_root = nullptr;
  int m_offset = 0;
};

// A check box bound to some bits of a byte.
class ClCheckBinder : public ClCtrlBinder {
 public:
  void SetMask(BYTE mask) { m_mask = mask; }
  void SetValue(BYTE bits);
  BYTE GetValue() const { return m_bits; }
  BOOL Attach(HWND dialog, LPARAM lParam) override;
  int OnCommand(HWND dialog, WPARAM wParam, LPARAM lParam) override;
  void Load(const void* record) override;
  void Store(void* record) override;

 private:
  BYTE m_bits = 0;
  BYTE m_mask = 0;
};
