#include "platform/input_step.h"

#include <algorithm>

#include "platform/backend.h"
#include "platform/ime.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace pl {

int InputStep::StripHeight(const Window& w) const { return w.menu ? backend_.MenuBarHeight() : 0; }

void InputStep::KeepCursor(Window& w, Point at) { SetCursorState(Point{w.x + at.x, w.y + at.y}); }

void InputStep::BeginPump() {
  BeginInputPump();
  activating_ = false;
}

void InputStep::Close(Window& w) { PostMessage(&w, WM_CLOSE, 0, 0); }

void InputStep::Focus(Window& w, bool gained, bool minimized) {
  // Keys held when the focus went are not down for us any more.
  if (!gained) ReleaseAllKeys();
  // A click activation cannot be told apart; both lead to the same place.
  // The click that brings the window forward is the window system's, in
  // whatever order its press, its release and the focus come in one pump:
  // it does not reach the program as well.
  if (gained) {
    TakeActivationClick();
    activating_ = true;
  }
  WPARAM wp = (gained ? WA_ACTIVE : WA_INACTIVE) | (minimized ? 0x10000u : 0u);
  PostMessage(&w, WM_ACTIVATE, wp, 0);
  PostMessage(&w, WM_ACTIVATEAPP, gained ? 1 : 0, 0);
}

void InputStep::MouseMove(Window& w, Point at) {
  KeepCursor(w, at);
  PostMessage(&w, WM_MOUSEMOVE, 0, MakePointParam(at.x, at.y - ClientTop(w)));
}

void InputStep::MouseButton(Window& w, int button, bool down, Point at) {
  KeepCursor(w, at);
  if (button < MOUSE_LEFT || button > MOUSE_MIDDLE) return;
  const int strip = StripHeight(w);
  if (down && button == MOUSE_LEFT && strip > 0 && at.y < strip) {
    backend_.RunMenuLoop(w, &at);
    return;
  }
  SetMouseButtonState(button, down, activating_);
  std::uint32_t id = 0;
  if (button == MOUSE_LEFT) id = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  if (button == MOUSE_RIGHT) id = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
  if (!id) return;
  const Point client{at.x, at.y - ClientTop(w)};
  // A press on a child window is the child's (a text field takes the
  // keyboard and the caret), in its own client points; its release goes
  // where the press went. The button state above is the program's all the
  // same, as a polled device sees every button.
  Window* target = &w;
  if (down) {
    Window* child = ChildWindowAt(w, client);
    if (child) target = child;
    pressedChild_[button] = child;
  } else if (Window* child = pressedChild_[button]) {
    pressedChild_[button] = nullptr;
    // Only while it is still one of the window's children (it may be gone).
    if (std::find(w.children.begin(), w.children.end(), child) != w.children.end()) target = child;
  }
  Point p = client;
  if (target != &w) p = Point{client.x - target->x, client.y - target->y};
  PostMessage(target, id, 0, MakePointParam(p.x, p.y));
}

void InputStep::MouseLeave(Window& w) {
  // Out of the window with no button held: hover and clicks must not stick
  // to the last point inside.
  if (!MouseButtonHeld(MOUSE_LEFT) && !MouseButtonHeld(MOUSE_RIGHT)) SetCursorState(Point{w.x - 1, w.y - 1});
}

void InputStep::Wheel(Window& w, int notches) {
  if (notches == 0) return;
  auto delta = static_cast<std::int16_t>(std::clamp(notches * 120, -32768, 32767));
  PostMessage(&w, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16, 0);
}

void InputStep::Key(Window& w, int scanCode, std::uint32_t vk, bool down, bool repeat, bool altHeld) {
  SetKeyState(scanCode, down, KeyTarget(&w) != &w);
  const bool alt = altHeld || vk == VK_MENU;
  if (down) altAlone_ = vk == VK_MENU ? !repeat || altAlone_ : false;
  if (!vk) return;
  std::uint32_t id = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  PostMessage(KeyTarget(&w), id, vk, repeat ? 0x40000000 : 0);
  // Alt pressed and released alone puts the keyboard on the menu bar.
  if (!down && vk == VK_MENU && altAlone_ && w.menu) {
    altAlone_ = false;
    backend_.RunMenuLoop(w, nullptr);
  }
}

void InputStep::Composition(Window& w, const std::string& utf8) {
  if (KeyTarget(&w) != &w) ImeComposition(KeyTarget(&w), Utf8ToCp932(utf8));
}

void InputStep::Text(Window& w, const std::string& utf8) {
  if (KeyTarget(&w) != &w) ImeCommit(KeyTarget(&w), Utf8ToCp932(utf8));
}

// A key or a click that works the loop is the loop's: held past its end it
// reads as up until released, so that the key that answered a box does
// not reach the program as well.
void InputStep::ModalKey(int scanCode, bool down) { SetKeyState(scanCode, down, false, true); }

void InputStep::ModalMouseButton(Window& w, int button, bool down, Point at) {
  KeepCursor(w, at);
  SetMouseButtonState(button, down, true);
}

void InputStep::ModalMouseMove(Window& w, Point at) { KeepCursor(w, at); }

void InputStep::EndModalLoop() { ForgetTaps(); }

void InputStep::EndMenuLoop(Window& w, std::uint32_t command, bool close) {
  if (command) PostMessage(&w, WM_COMMAND, command, 0);
  if (close) PostMessage(&w, WM_CLOSE, 0, 0);
  // The clicks and keys that worked the menu were the menu's.
  ForgetTaps();
  SendMessage(&w, WM_EXITMENULOOP, 0, 0);
}

}  // namespace pl
