// Runs work on the user-interface thread while the asking thread waits: the
// boxes that worker threads (the export, the resource loader) ask for are
// shown by the thread that runs the program's windows.
#pragma once

#include <functional>

class ClUiThreadRelay {
 public:
  // On the user-interface thread: makes the hidden window that receives the
  // work. Calling it again does nothing.
  static void Start();
  static void Stop();
  // Runs the work on the user-interface thread and returns when it is done;
  // directly when called there or when no relay was started.
  static void Run(const std::function<void()>& work);
  // Hands the work to the user-interface thread and returns at once (render
  // threads never wait for that thread); runs it directly when called there
  // or when no relay was started.
  static void Post(std::function<void()> work);
};
