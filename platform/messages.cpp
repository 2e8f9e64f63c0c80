/*
 * A single process-wide queue, guarded by one mutex, carries every window message. Posts from any
 * thread append to it and wake the backend's wait. The main thread's PeekMessage first pumps
 * native events and turns a pending quit signal into WM_KV_QUITREQUEST for the first window, then
 * pops from the front in post order.
 */
#include <deque>
#include <mutex>

#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/signals.h"
#include "platform/time.h"

namespace pl {
namespace {

struct Queue {
  std::mutex mu;
  std::deque<Message> items;
};

// The queue is a function-local static, built on first use.
Queue& TheQueue() {
  static Queue q;
  return q;
}

}  // namespace

void PostMessage(Window* window, std::uint32_t id, WPARAM wParam, LPARAM lParam) {
  Queue& q = TheQueue();
  {
    std::lock_guard<std::mutex> g(q.mu);
    q.items.push_back(Message{window, id, wParam, lParam});
  }
  // The wake comes after the lock is released.
  WakeMessageWait();
}

void WakeMessageWait() {
  if (Backend* b = CurrentBackend()) b->WakeEvents();
}

void WaitForMessage(std::uint32_t ms) {
  {
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> g(q.mu);
    if (!q.items.empty()) return;
  }
  if (Backend* b = CurrentBackend()) {
    b->WaitEvents(ms);
  } else {
    SleepMs(ms);
  }
}

void PostQuitMessage(int exitCode) { PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

bool PeekMessage(Message* out) {
  if (Backend* b = CurrentBackend()) b->PumpEvents();
  if (TakeQuitSignal()) {
    if (Window* w = FirstWindow()) PostMessage(w, WM_KV_QUITREQUEST, 0, 0);
  }
  Queue& q = TheQueue();
  std::lock_guard<std::mutex> g(q.mu);
  if (q.items.empty()) return false;
  *out = q.items.front();
  q.items.pop_front();
  return true;
}

LRESULT DispatchMessage(const Message& msg) {
  // A posted quit has no window, so it dispatches to nothing and returns 0.
  if (msg.id == WM_QUIT || !msg.window) return 0;
  return SendMessage(msg.window, msg.id, msg.wParam, msg.lParam);
}

void ClearMessageQueue() {
  Queue& q = TheQueue();
  std::lock_guard<std::mutex> g(q.mu);
  q.items.clear();
}

}  // namespace pl
