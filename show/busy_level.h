// The program's busy level beside the change hub: 0 idle, 2 while the
// progress dialog is open. The application object writes it when the level
// changes (before the change is posted); the preview and the pages read it
// from any thread without a lock.
#pragma once

#include <atomic>

class ClBusyLevel {
 public:
  static int Get() { return Level().load(); }
  static void Set(int level) { Level().store(level); }

 private:
  static std::atomic<int>& Level() {
    static std::atomic<int> level{0};
    return level;
  }
};
