/*
 * Stands in for the window system in tests. Injected events wait in pending_, and each PumpEvents
 * first presents the last created window, then drains the queue through Deliver into the same
 * InputStep the SDL backend feeds. WaitEvents moves a ManualClock on a millisecond at a time,
 * calling onPump at each step, and shares lookedAhead_ with PumpEvents so that one moment is not
 * looked at twice. Present snapshots the front buffer, scaled picture, menu and child layer, which
 * ShownWindow later composes into the whole window. Boxes and dialogs take their answers from
 * queued keys, then queued answers, then a default, and are recorded; RunMenuLoop consumes queued
 * events through FeedMenu while the bar stays active.
 */
#include "platform/fake/fake_backend.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/edit_control.h"
#include "platform/ime.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/sound_device.h"
#include "platform/text.h"
#include "platform/ui/menu_bar_view.h"

namespace pl {
namespace {

// The virtual key of a scan code on a US keyboard (with Num Lock on), as the
// SDL backend maps the keys it is given; 0 for keys without one.
std::uint32_t VirtualKeyOfScanCode(int scanCode) {
  // A scan code found at index i maps to 'A' + i, so the table must stay in alphabetical order of
  // the letters.
  static const unsigned char kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) {
    if (kLetters[i] == scanCode) return static_cast<std::uint32_t>('A' + i);
  }
  // A contiguous run: 0x02 gives '1' and 0x0A gives '9'; '0' comes from 0x0B below.
  if (scanCode >= 0x02 && scanCode <= 0x0A) return static_cast<std::uint32_t>('1' + (scanCode - 0x02));
  // Ten contiguous scan codes map onto 0x70 to 0x79, e.g. 0x3C gives 0x71; F11 and F12 are listed
  // separately because their scan codes do not continue the run.
  if (scanCode >= 0x3B && scanCode <= 0x44) return 0x70u + static_cast<std::uint32_t>(scanCode - 0x3B);
  switch (scanCode) {
    case 0x0B: return '0';
    case 0x57: return 0x7A;  // F11
    case 0x58: return 0x7B;  // F12
    case DIK_ESCAPE: return VK_ESCAPE;
    case 0x0E: return VK_BACK;
    case DIK_TAB: return VK_TAB;
    case DIK_RETURN:
    case DIK_NUMPADENTER: return VK_RETURN;
    case DIK_LCONTROL:
    case DIK_RCONTROL: return VK_CONTROL;
    case DIK_LSHIFT:
    case DIK_RSHIFT: return VK_SHIFT;
    // Both scan codes give VK_MENU; Deliver checks these same two codes to decide whether Alt is
    // held.
    case 0x38:
    case 0xB8: return VK_MENU;
    case DIK_SPACE: return 0x20;
    case DIK_PRIOR: return 0x21;
    case DIK_NEXT: return 0x22;
    case DIK_END: return VK_END;
    case DIK_HOME: return VK_HOME;
    case DIK_LEFT: return VK_LEFT;
    case DIK_UP: return 0x26;
    case DIK_RIGHT: return VK_RIGHT;
    case DIK_DOWN: return 0x28;
    case 0xD2: return 0x2D;  // Insert
    case 0xD3: return VK_DELETE;
    // The keypad's scan codes are not in order, so each one is listed.
    case 0x52: return 0x60;  // the keypad's digits
    case 0x4F: return 0x61;
    case DIK_NUMPAD2: return 0x62;
    case 0x51: return 0x63;
    case DIK_NUMPAD4: return 0x64;
    case 0x4C: return 0x65;
    case DIK_NUMPAD6: return 0x66;
    case 0x47: return 0x67;
    case DIK_NUMPAD8: return 0x68;
    case 0x49: return 0x69;
    default: return 0;
  }
}

}  // namespace

// Releasing every key right away means a test never inherits key state from an earlier one.
FakeBackend::FakeBackend(std::uint32_t startTick) : clock_(startTick) {
  SetBackend(this);
  ReleaseAllKeys();
}

FakeBackend::~FakeBackend() {
  // The check means destroying an older fake does not uninstall a newer one that has replaced it.
  if (CurrentBackend() == this) SetBackend(nullptr);
  ClearMessageQueue();
  // The next test starts with every key up and no cursor move pending.
  ReleaseAllKeys();
  // Taking the pending move into a throwaway point discards it.
  Point ignored;
  TakePendingCursorMove(&ignored);
}

bool FakeBackend::CreateNative(Window& w, const WindowDesc&) {
  // A refused creation counts nothing and leaves lastWindow as it was.
  if (failCreateWindow) return false;
  ++windowsCreated;
  lastWindow = &w;
  // A new window needs its whole picture at the next present.
  repaint_ = true;
  return true;
}

void FakeBackend::HideNative(Window&) { ++windowsHidden; }

void FakeBackend::FreeNative(Window& w) {
  ++windowsFreed;
  // Only the freed window itself clears lastWindow, so Present and PumpEvents never reach a freed
  // window, while freeing any other window leaves it alone.
  if (lastWindow == &w) lastWindow = nullptr;
}

void FakeBackend::GetScreenSize(int* width, int* height) {
  *width = screenWidth;
  *height = screenHeight;
}

bool FakeBackend::SetFullscreen(Window&, FullscreenKind kind, int width, int height) {
  repaint_ = true;
  // The desktop size is captured once, while desktopWidth_ is still 0; every later Desktop or Off
  // restores it, e.g. 1920x1080, then exclusive 800x600, then Off gives 1920x1080 again.
  if (!desktopWidth_) {
    desktopWidth_ = screenWidth;
    desktopHeight_ = screenHeight;
  }
  switch (kind) {
    case FullscreenKind::Desktop:
      screenWidth = desktopWidth_;
      screenHeight = desktopHeight_;
      displayLog.push_back("desktop");
      return true;
    case FullscreenKind::Exclusive: {
      bool listed = false;
      // Only a size found in modes is accepted; any other size leaves the screen unchanged, logs
      // "refused WxH" and returns false.
      for (const DisplayModeInfo& m : modes) listed = listed || (m.width == width && m.height == height);
      std::string size = std::to_string(width) + "x" + std::to_string(height);
      if (!listed) {
        displayLog.push_back("refused " + size);
        return false;
      }
      screenWidth = width;
      screenHeight = height;
      displayLog.push_back("exclusive " + size);
      return true;
    }
    // Off and any unknown kind both go back to the recorded desktop size.
    case FullscreenKind::Off:
    default:
      screenWidth = desktopWidth_;
      screenHeight = desktopHeight_;
      displayLog.push_back("off");
      return true;
  }
}

// Each Inject call only queues; nothing reaches the program until the next PumpEvents delivers it.
void FakeBackend::InjectClose() { pending_.push_back({Pending::Close}); }
void FakeBackend::InjectFocus(bool gained) { pending_.push_back({Pending::Focus, gained ? 1u : 0u}); }
void FakeBackend::InjectExpose() { pending_.push_back({Pending::Expose}); }
void FakeBackend::InjectMenuChoice(std::uint32_t id) { pending_.push_back({Pending::Menu, id}); }
void FakeBackend::InjectMessage(std::uint32_t id, WPARAM wParam, LPARAM lParam) {
  pending_.push_back({Pending::Msg, id, wParam, lParam});
}

void FakeBackend::InjectKey(int scanCode, bool down) {
  pending_.push_back({Pending::Key, static_cast<std::uint32_t>(scanCode), down ? 1u : 0u});
}
void FakeBackend::InjectMouseButton(int button, bool down, Point client) {
  Pending p{Pending::Button, static_cast<std::uint32_t>(button), down ? 1u : 0u};
  p.point = client;
  pending_.push_back(p);
}
void FakeBackend::InjectMouseMove(Point client) {
  Pending p{Pending::Move};
  p.point = client;
  pending_.push_back(p);
}
void FakeBackend::InjectWheel(int notches) {
  // One notch is 120 in WM_MOUSEWHEEL's high word; -1 gives -120, kept as the 16-bit pattern
  // 0xFF88 before the shift.
  auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(notches * 120));
  InjectMessage(WM_MOUSEWHEEL, static_cast<WPARAM>(delta) << 16, 0);
}

void FakeBackend::InjectKeyMessage(std::uint32_t vk, bool down, bool alt) {
  Pending p{Pending::KeyMsg, vk, down ? 1u : 0u};
  // The Alt flag rides in lParam, and Deliver uses it to choose the WM_SYS pair.
  p.lParam = alt ? 1 : 0;
  pending_.push_back(p);
}
void FakeBackend::InjectComposition(const std::string& utf8) {
  Pending p{Pending::Compose};
  p.text = utf8;
  pending_.push_back(p);
}
void FakeBackend::InjectText(const std::string& utf8) {
  Pending p{Pending::Commit};
  p.text = utf8;
  pending_.push_back(p);
}

void FakeBackend::Present() {
  // Only the most recently created window is ever presented.
  Window* w = lastWindow;
  if (!w || !w->visible) return;
  std::lock_guard<std::mutex> g(w->pixelsMu);
  auto any = [](const Rect& r) { return r.Width() > 0 && r.Height() > 0; };
  // In the scaled view a change to the picture also counts; a change to the front buffer counts
  // either way.
  const bool dirty = any(w->frontDirty) || (w->scaled && any(w->pictureDirty));
  if (!dirty && !repaint_ && !w->childrenDirty) return;
  const std::uint32_t now = clock_.TickMs();
  // A change within kMinPresentIntervalMs of the last present is held back, its dirty rects kept
  // for a later pump; a repaint, or the very first present, is never held.
  if (!repaint_ && !presents.empty() && now - presents.back().tick < kMinPresentIntervalMs) return;
  presents.push_back(
      RecordedPresent{w->scaled ? w->pictureDirty : w->frontDirty, repaint_, w->childrenDirty, now});
  // The whole buffer is copied on a repaint or a change of width or size; otherwise only
  // frontDirty's rows are copied. E.g. width 640, top 10, left 5 puts row 10's start at 10*640+5 =
  // 6405.
  if (repaint_ || shownWidth != w->clientWidth || shown.size() != w->front.size()) {
    shown = w->front;
    shownWidth = w->clientWidth;
  } else if (any(w->frontDirty)) {
    const Rect& r = w->frontDirty;
    for (int y = r.top; y < r.bottom; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w->clientWidth) + r.left;
      std::copy_n(w->front.begin() + static_cast<std::ptrdiff_t>(at), r.Width(),
                  shown.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  // These snapshots let ShownWindow show what the last present left, not the window's current
  // state.
  shownTop_ = ClientTop(*w);
  shownScaled_ = w->scaled;
  shownViewport_ = w->viewport;
  if (w->scaled) {
    shownPicture_ = w->picture;
  } else {
    shownPicture_.clear();
  }
  shownMenu_.clear();
  // The menu is copied by value, so later edits do not show until the next present.
  if (w->menu) shownMenu_.push_back(*w->menu);
  // The child windows as the SDL backend draws them: into a clear layer of
  // the client's size, laid over the window at the client's place.
  bool anyChild = false;
  // The layer is built only when at least one child is alive and visible; otherwise shownChildren_
  // stays empty and ShownWindow skips the blend.
  for (const Window* c : w->children) anyChild = anyChild || (c->alive && c->visible);
  shownChildren_.clear();
  if (anyChild) {
    // Zero-filled pixels have alpha 0, so wherever no child draws, the window shows through.
    shownChildren_.assign(static_cast<std::size_t>(w->clientWidth) * static_cast<std::size_t>(w->clientHeight), 0u);
    ui::Canvas layer{shownChildren_.data(), w->clientWidth, w->clientHeight, w->clientWidth};
    DrawChildWindows(*w, layer);
  }
  // The dirty state is cleared only once a present has happened, so a change the rate limit held
  // back is still there for the next pump.
  w->frontDirty = Rect{};
  if (w->scaled) w->pictureDirty = Rect{};
  w->childrenDirty = false;
  repaint_ = false;
}

std::vector<std::uint32_t> FakeBackend::ShownWindow(int* width, int* height) const {
  const int cw = shownWidth;
  // The client height comes from the snapshot's size, e.g. 640 wide with 640*480 pixels gives 480;
  // shownTop_ adds the strip above.
  const int ch = cw > 0 ? static_cast<int>(shown.size()) / cw : 0;
  const int wh = ch + shownTop_;
  // Everything starts as opaque black, so the area outside a scaled viewport stays black.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(cw) * static_cast<std::size_t>(wh), 0xFF000000u);
  auto at = [&](int x, int y) -> std::uint32_t& { return out[static_cast<std::size_t>(y) * cw + x]; };
  if (!shownScaled_) {
    for (int y = 0; y < ch; ++y) std::copy_n(&shown[static_cast<std::size_t>(y) * cw], cw, &at(0, y + shownTop_));
  } else if (shownPicture_.size() == 1024u * 600u && shownViewport_.Width() > 0 && shownViewport_.Height() > 0) {
    const Rect& v = shownViewport_;
    for (int y = std::max(v.top, 0); y < std::min(v.bottom, ch); ++y) {
      // E.g. a viewport 1200 high maps row offset 600 to 600*600/1200 = 300.
      const int sy = (y - v.top) * 600 / v.Height();
      for (int x = std::max(v.left, 0); x < std::min(v.right, cw); ++x) {
        at(x, y + shownTop_) = shownPicture_[static_cast<std::size_t>(sy) * 1024 + (x - v.left) * 1024 / v.Width()];
      }
    }
  }
  if (shownChildren_.size() == static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch)) {
    for (int y = 0; y < ch; ++y) {
      for (int x = 0; x < cw; ++x) {
        const std::uint32_t c = shownChildren_[static_cast<std::size_t>(y) * cw + x];
        // Each of the three colour channels mixes as (s*a + b*(255-a))/255, and the result is
        // opaque; a=128, s=255, b=0 gives 128.
        const std::uint32_t a = c >> 24;
        if (a == 0) continue;
        std::uint32_t& d = at(x, y + shownTop_);
        std::uint32_t mixed = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
          const std::uint32_t s = (c >> shift) & 0xFF, b = (d >> shift) & 0xFF;
          mixed |= ((s * a + b * (255 - a)) / 255) << shift;
        }
        d = mixed;
      }
    }
  }
  if (!shownMenu_.empty() && cw > 0) {
    // The strip is clamped to the window's height and filled black, then the bar is drawn over the
    // top rows, which in full screen are client rows.
    const int strip = std::min(menuBarHeight, wh);
    std::fill_n(out.begin(), static_cast<std::size_t>(cw) * strip, 0xFF000000u);
    ui::Canvas canvas{out.data(), cw, strip, cw};
    ui::MenuBarView(shownMenu_.front(), cw).Draw(canvas);
  }
  if (width) *width = cw;
  if (height) *height = wh;
  return out;
}

std::unique_ptr<SoundDevice> FakeBackend::OpenSoundDevice() {
  // A null device is what a test gets when it sets failSoundDevice.
  if (failSoundDevice) return nullptr;
  return std::make_unique<SoundDevice>();
}

// Adding ClientTop turns a client point into a window point, so in a window a negative client y
// lands on the menu strip.
Point FakeBackend::WindowPoint(const Window& w, Point client) { return Point{client.x, client.y + ClientTop(w)}; }

void FakeBackend::PumpEvents() {
  input_.BeginPump();
  // A wait that something ended at its last look had that look stand for
  // this pump's: the moment is the same.
  if (!lookedAhead_) {
    if (onPump) onPump(pumps);
    ++pumps;
  }
  lookedAhead_ = false;
  ++eventPumps;
  // The present comes before this pump's events are delivered, so what they cause shows at the
  // next pump.
  Present();
  Point warp;
  // A move the program asks for happens, as the real pointer would go there.
  if (TakePendingCursorMove(&warp)) {
    cursorMoves.push_back(warp);
    SetCursorState(warp);
  }
  Window* w = lastWindow;
  // Events are taken one at a time; without a window they are dropped.
  while (!pending_.empty()) {
    Pending p = pending_.front();
    pending_.pop_front();
    if (w) Deliver(*w, p);
  }
  // Whatever woke a wait until now has been delivered.
  woken_.store(false);
}

void FakeBackend::WaitEvents(std::uint32_t ms) {
  auto came = [this] {
    return woken_.exchange(false) || !pending_.empty() || CursorMovePending() || (lastWindow && !lastWindow->alive);
  };
  if (Window* w = lastWindow; w && w->visible) {
    std::lock_guard<std::mutex> g(w->pixelsMu);
    auto any = [](const Rect& r) { return r.Width() > 0 && r.Height() > 0; };
    // A held picture shortens the wait: if the interval has 3 ms left, the wait lasts at most 3
    // ms; if it may go up now (held 0), the wait lasts 1 ms.
    if (any(w->frontDirty) || (w->scaled && any(w->pictureDirty)) || w->childrenDirty || repaint_) {
      const std::uint32_t since = presents.empty() ? kMinPresentIntervalMs : clock_.TickMs() - presents.back().tick;
      const std::uint32_t held = repaint_ || since >= kMinPresentIntervalMs ? 0 : kMinPresentIntervalMs - since;
      ms = std::min(ms, std::max<std::uint32_t>(held, 1));
    }
  }
  bool looked = false;
  // came() is checked before each sleep, so a wait with an event already queued returns without
  // moving the clock.
  for (std::uint32_t i = 0; i < ms; ++i) {
    if (came()) {
      // The flag is true only when this look followed an onPump in this wait; at i = 0 it is
      // false, so PumpEvents still calls onPump itself.
      lookedAhead_ = looked;
      return;
    }
    clock_.SleepMs(1);
    looked = false;
    // The last millisecond's look is the pump's that follows the wait.
    if (i + 1 < ms) {
      if (onPump) onPump(pumps);
      ++pumps;
      looked = true;
    }
  }
}

void FakeBackend::Deliver(Window& w, const Pending& p) {
  switch (p.kind) {
    case Pending::Close:
      input_.Close(w);
      break;
    case Pending::Focus:
      // A nonzero id means the focus was gained, which also asks for a whole repaint.
      active = p.id != 0;
      if (active) repaint_ = true;
      input_.Focus(w, active, false);
      break;
    case Pending::Expose:
      repaint_ = true;
      PostMessage(&w, WM_PAINT, 0, 0);
      break;
    case Pending::Menu: {
      // A whole menu loop at once: the command goes in the queue, the end of
      // the loop is sent.
      MenuItem* item = w.menu ? w.menu->FindItem(p.id) : nullptr;
      // A missing or grayed item gives 0, so the loop ends without a command.
      input_.EndMenuLoop(w, item && !item->grayed ? p.id : 0, false);
      break;
    }
    case Pending::Msg:
      PostMessage(&w, p.id, p.wParam, p.lParam);
      break;
    case Pending::Key: {
      const int scanCode = static_cast<int>(p.id);
      // Alt counts as held when either scan code that maps to VK_MENU is down.
      const bool altHeld = KeyHeld(0x38) || KeyHeld(0xB8);
      input_.Key(w, scanCode, VirtualKeyOfScanCode(scanCode), p.wParam != 0, false, altHeld);
      break;
    }
    case Pending::Button:
      // The input step takes window points, so the client point is shifted by ClientTop.
      input_.MouseButton(w, static_cast<int>(p.id), p.wParam != 0, WindowPoint(w, p.point));
      break;
    case Pending::Move:
      input_.MouseMove(w, WindowPoint(w, p.point));
      break;
    case Pending::KeyMsg: {
      bool down = p.wParam != 0;
      std::uint32_t id = p.lParam ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
      // The message goes to KeyTarget's choice, not necessarily w, and no key state changes.
      PostMessage(KeyTarget(&w), id, p.id, 0);
      break;
    }
    case Pending::Compose:
      input_.Composition(w, p.text);
      break;
    case Pending::Commit:
      input_.Text(w, p.text);
      break;
  }
}

bool FakeBackend::FeedMenu(Window& w, ui::MenuBarView& bar, const Pending& p, ui::MenuInput* in, bool* close) {
  switch (p.kind) {
    case Pending::Button: {
      const Point at = WindowPoint(w, p.point);
      const int button = static_cast<int>(p.id);
      const bool down = p.wParam != 0;
      // Buttons other than left and right return false and stay queued for the program; a right
      // button reaches the input step's modal tracking but not the bar.
      if (button != MOUSE_LEFT && button != MOUSE_RIGHT) return false;
      input_.ModalMouseButton(w, button, down, at);
      if (button == MOUSE_LEFT) *in = down ? bar.MouseDown(at) : bar.MouseUp(at);
      return true;
    }
    case Pending::Move: {
      const Point at = WindowPoint(w, p.point);
      input_.ModalMouseMove(w, at);
      *in = bar.MouseMove(at);
      return true;
    }
    case Pending::Key: {
      input_.ModalKey(static_cast<int>(p.id), p.wParam != 0);
      ui::Key k;
      // Only presses that map to a ui::Key reach the bar; releases just update the key state.
      if (p.wParam && ui::KeyFromVirtualKey(VirtualKeyOfScanCode(static_cast<int>(p.id)), &k)) *in = bar.KeyPress(k);
      return true;
    }
    case Pending::Focus:
      // The focus still reaches the program, after the loop; losing it
      // leaves the menu.
      Deliver(w, p);
      // Losing the focus cancels the menu; gaining it leaves the menu open.
      if (!p.id) *in = bar.Cancel();
      return true;
    case Pending::Close:
      *in = bar.Cancel();
      *close = true;
      return true;
    // Any other kind ends the loop without being consumed.
    default:
      return false;
  }
}

void FakeBackend::RunMenuLoop(Window& w, const Point* openingClick) {
  if (!w.menu) return;
  ui::MenuBarView bar(*w.menu, w.clientWidth);
  // A click or an Alt press opens the bar, and that first input may already be a command.
  ui::MenuInput in = openingClick ? bar.MouseDown(*openingClick) : bar.KeyPress(ui::Key::Alt);
  std::uint32_t command = in.kind == ui::MenuInput::Command ? in.id : 0;
  bool close = false;
  if (openingClick) input_.ModalMouseButton(w, MOUSE_LEFT, true, *openingClick);
  // An event is popped only after FeedMenu accepts it, so a refused one stays at the front for the
  // next PumpEvents; the last command seen wins.
  while (bar.Active() && !pending_.empty()) {
    if (!FeedMenu(w, bar, pending_.front(), &in, &close)) break;
    pending_.pop_front();
    if (in.kind == ui::MenuInput::Command) command = in.id;
  }
  // Nothing more for the menu: it is left as a real one is when the player
  // turns to something else.
  if (bar.Active()) bar.Cancel();
  input_.EndMenuLoop(w, command, close);
}

int FakeBackend::ShowMessageBox(Window* owner, const std::string& textCp932, const std::string& captionCp932,
                                std::uint32_t style) {
  RecordedBox box{textCp932, captionCp932, style, owner, 0};
  // Order of answers: a queued modal key, then a queued answer, then the first button.
  const int key = TakeModalKey();
  if (key == DIK_ESCAPE) {
    // Escape gives No on a Yes/No box and Cancel on any other; any other key takes the first
    // button.
    box.answer = (style & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
  } else if (key) {
    box.answer = (style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
  } else if (!boxAnswers_.empty()) {
    box.answer = boxAnswers_.front();
    boxAnswers_.pop_front();
  } else {
    box.answer = (style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
  }
  // onBox runs before the box is appended to boxes.
  if (onBox) onBox(box);
  boxes.push_back(box);
  input_.EndModalLoop();
  return box.answer;
}

int FakeBackend::TakeModalKey() {
  if (modalKeys_.empty()) return 0;
  const int key = modalKeys_.front();
  modalKeys_.pop_front();
  // Pressed inside the box, which answers on the press.
  input_.ModalKey(key, true);
  return key;
}

bool FakeBackend::RunDialog(Window*, Dialog& dlg) {
  RecordedDialog rec{dlg.tmpl.caption, dlg.tmpl.items, 0};
  int press = 0;
  const int key = TakeModalKey();
  if (key == DIK_ESCAPE) {
    press = IDCANCEL;
  } else if (key) {
    // Any key other than Escape presses the first Button item; with none, press stays 0.
    for (const DialogItem& item : dlg.tmpl.items) {
      if (item.kind == DialogItem::Button) {
        press = item.id;
        break;
      }
    }
  } else if (!dialogPresses_.empty()) {
    press = dialogPresses_.front();
    dialogPresses_.pop_front();
  } else {
    for (const DialogItem& item : dlg.tmpl.items) {
      if (item.kind == DialogItem::Button) {
        press = item.id;
        break;
      }
    }
    // A dialog without buttons is cancelled by default.
    if (!press) press = IDCANCEL;
  }
  rec.pressed = press;
  dialogs.push_back(rec);
  // A procedure that ignores the press would leave a real dialog open; here
  // it ends with Cancel so that a test never hangs.
  dlg.Command(press);
  if (!dlg.ended) EndDialog(&dlg, IDCANCEL);
  input_.EndModalLoop();
  return true;
}

std::string FakeBackend::UserDataFolder(const std::string& app) {
  const char* root = std::getenv("XDG_DATA_HOME");
  // No folder when XDG_DATA_HOME is unset or empty, or app is empty.
  if (!root || !*root || app.empty()) return {};
  const std::filesystem::path folder = std::filesystem::path(root) / "kivzo" / app;
  std::error_code ec;
  // Errors go into ec instead of throwing; the is_directory check alone decides, so a folder that
  // already exists is accepted.
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec)) return {};
  // The trailing slash lets callers append a file name directly.
  return folder.string() + "/";
}

}  // namespace pl
