// A two-word value that holds an interface obtained from a plug-in together
// with the plug-in it came from: while it holds them, the plug-in object is
// referenced and its library loaded, and the interface has a reference of
// its own. Passed by value; Attach and Release take and give back the holds.
#pragma once

#include "playback/plugin.h"

class ClPluginPtr {
 public:
  // Takes a reference to the plug-in and a load of its library (the result
  // of the load is not looked at) and a reference to the interface.
  void Attach(ClPlugin* plugin, PLGInterface* interface);
  // Gives back the interface's reference, then the plug-in's load and
  // reference, and clears both words.
  void Release();

  ClPlugin* GetPlugin() const { return m_plugin; }
  PLGInterface* GetInterface() const { return m_interface; }
  // The interface as the one the caller asked for.
  template <class T>
  T* GetAs() const {
    return static_cast<T*>(m_interface);
  }
  bool IsEmpty() const { return m_interface == nullptr; }

 private:
  ClPlugin* m_plugin = nullptr;
  PLGInterface* m_interface = nullptr;
};
