// The toolkit application behind the window layer and its thread. The first
// use of the layer creates the application when the program has not; that
// thread is the one every toolkit widget lives on.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace vrwin {

class ThreadQueue;

void EnsureApplication();
bool OnGuiThread();
// Runs `work` on the toolkit's thread and waits for it; while waiting, the
// calling thread still handles messages sent to its own windows.
void RunOnGui(const std::function<void()>& work);
std::shared_ptr<ThreadQueue> GuiQueue();
// Called once by the toolkit thread's queue when it is made.
void RegisterGuiQueue(const std::shared_ptr<ThreadQueue>& queue);
// The primary screen's size, read once on the toolkit's thread.
void ScreenSize(int* width, int* height);

// Used by the toolkit thread's message queue: wakes the toolkit's event loop
// (and runs calls carried over from other threads), and waits in it.
void WakeGuiThread();
void WaitOnGuiThread(std::chrono::steady_clock::time_point deadline);

}  // namespace vrwin
