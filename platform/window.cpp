/*
 * Implements a small window layer in the style of Win32. Top-level windows are paired with a
 * native window through the current backend, while child windows exist only in their parent's
 * children list and mark the parent's childrenDirty instead of calling the backend. Messages reach
 * a window's procedure through SendMessage, and DefWindowProc handles closing and restoring.
 * Shared state is the atomic backend pointer, the list of top-level windows and the child holding
 * keyboard focus. Each top-level window's front pixel buffer is guarded by pixelsMu: FillFrontRect
 * and PresentPixels write into it and grow frontDirty, and SetWindowPos reallocates it.
 * DestroyWindow only marks a window dead; FreeWindow deletes it.
 */
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/backend.h"
#include "platform/edit_control.h"
#include "platform/front_pixels.h"
#include "platform/ime.h"
#include "platform/text.h"

namespace pl {
namespace {

// Atomic: the threads that post messages read it to wake the main thread.
std::atomic<Backend*> g_backend{nullptr};
// The program's windows; it has one, but nothing here depends on that.
std::vector<Window*> g_windows;

// The child that has the keyboard, if any.
Window* g_focusChild = nullptr;

// If lo exceeds hi the result is lo; with 0..640, -5 gives 0 and 700 gives 640.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// Folds ASCII letters only and compares lengths first, so "EDIT" matches "edit" but "edit " does
// not.
bool EqualsNoCase(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Only a child has a parent to mark; for a top-level window this does nothing.
void MarkChildChanged(Window* w) {
  if (w && w->parent) w->parent->childrenDirty = true;
}

// The focused child loses the keyboard to its parent.
void DropChildFocus(Window* child) {
  // Focus is cleared before WM_KILLFOCUS is sent, so a handler that asks for the focus sees none;
  // the parent is passed as the window that gains it.
  if (g_focusChild != child) return;
  g_focusChild = nullptr;
  if (child->alive) SendMessage(child, WM_KILLFOCUS, reinterpret_cast<WPARAM>(child->parent), 0);
  MarkChildChanged(child);
}

// The caller guarantees desc.parent is set. A child gets no native window and no front buffer; it
// is drawn through its parent.
Window* CreateChild(const WindowDesc& desc, WindowProc proc) {
  Window* parent = desc.parent;
  if (!parent->alive) return nullptr;
  auto* w = new Window;
  w->parent = parent;
  w->controlId = desc.controlId;
  w->className = desc.className;
  w->caption = desc.caption;
  w->style = desc.style;
  w->x = desc.x;
  w->y = desc.y;
  // A zero or negative size becomes 1, as for top-level windows.
  w->clientWidth = std::max(desc.width, 1);
  w->clientHeight = std::max(desc.height, 1);
  w->visible = (desc.style & WS_VISIBLE) != 0;
  // The class name is matched without case; an "edit" child gets an EditControl and, unless a
  // procedure is given, the edit procedure.
  if (EqualsNoCase(desc.className, "edit")) {
    w->edit = new EditControl;
    w->proc = proc ? proc : &EditWindowProc;
  } else {
    w->proc = proc ? proc : &DefWindowProc;
  }
  // Set before WM_SETTEXT, because SendMessage drops every message but WM_DESTROY for a window
  // that is not alive.
  w->alive = true;
  // Appended last, so ChildWindowAt, which walks the list backwards, finds it above older
  // siblings.
  parent->children.push_back(w);
  parent->childrenDirty = true;
  if (w->edit && !desc.caption.empty()) SendMessage(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(desc.caption.c_str()));
  return w;
}

}  // namespace

// Acquire pairs with the release store in SetBackend, so a posting thread sees a fully constructed
// backend.
Backend* CurrentBackend() { return g_backend.load(std::memory_order_acquire); }

Window* FirstWindow() {
  for (Window* w : g_windows) {
    if (w->alive) return w;
  }
  return nullptr;
}

// Clearing the backend also clears the clock.
void SetBackend(Backend* backend) {
  g_backend.store(backend, std::memory_order_release);
  SetClock(backend ? &backend->clock() : nullptr);
}

// Unlike a child, a top-level window keeps a null procedure if none is given; SendMessage then
// returns 0.
Window* CreateWindow(const WindowDesc& desc, WindowProc proc) {
  Backend* b = CurrentBackend();
  if (!b) return nullptr;
  if (desc.parent) return CreateChild(desc, proc);
  auto* w = new Window;
  w->proc = proc;
  w->className = desc.className;
  w->caption = desc.caption;
  w->style = desc.style;
  w->menu = desc.menu;
  w->x = desc.x;
  w->y = desc.y;
  w->clientWidth = std::max(desc.width, 1);
  w->clientHeight = std::max(desc.height, 1);
  // Multiplied as size_t so a large width times height does not overflow int; 0xFF000000 is opaque
  // black in ARGB.
  w->front.assign(static_cast<size_t>(w->clientWidth) * w->clientHeight, 0xFF000000u);
  if (!b->CreateNative(*w, desc)) {
    delete w;
    return nullptr;
  }
  // Published before the window joins g_windows, so other threads reading the origin never see an
  // unset value.
  PublishClientOrigin(*w);
  w->alive = true;
  g_windows.push_back(w);
  return w;
}

// A second call, including one from inside the WM_DESTROY handler, returns here, because alive is
// cleared first.
void DestroyWindow(Window* w) {
  if (!w || !w->alive) return;
  // Children go first, as their owners expect their parent to outlive them.
  std::vector<Window*> children = w->children;
  // A copy is walked because each child's DestroyWindow erases that child from w->children.
  for (Window* c : children) DestroyWindow(c);
  // Runs while alive is still true, so a focused window still receives WM_KILLFOCUS.
  DropChildFocus(w);
  w->alive = false;
  // The procedure still runs for WM_DESTROY: the application reacts to it.
  if (w->proc) w->proc(w, WM_DESTROY, 0, 0);
  w->visible = false;
  // A child only leaves its parent's list. A top-level window is hidden and keeps its native part
  // until FreeWindow.
  if (w->parent) {
    std::vector<Window*>& siblings = w->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    w->parent->childrenDirty = true;
    return;
  }
  if (Backend* b = CurrentBackend()) b->HideNative(*w);
}

void FreeWindow(Window* w) {
  if (!w) return;
  // A child, or a parent with children, goes through DestroyWindow first, so no parent's list
  // keeps pointing at the memory deleted below.
  if (w->alive && (w->parent || !w->children.empty())) DestroyWindow(w);
  if (!w->parent) {
    if (Backend* b = CurrentBackend()) b->FreeNative(*w);
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), w), g_windows.end());
  }
  delete w->edit;
  delete w->ime;
  delete w;
}

bool IsWindow(Window* w) { return w && w->alive; }

LRESULT DefWindowProc(Window* w, std::uint32_t id, WPARAM wParam, LPARAM) {
  switch (id) {
    case WM_CLOSE:
      // Idempotent: a handler may already have destroyed the window.
      if (IsWindow(w)) DestroyWindow(w);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are masked off before it is compared with
      // SC_RESTORE.
      if ((wParam & 0xFFF0) == SC_RESTORE && w && w->iconic) ShowWindow(w, SW_RESTORE);
      return 0;
    default:
      return 0;
  }
}

LRESULT SendMessage(Window* w, std::uint32_t id, WPARAM wParam, LPARAM lParam) {
  if (!w || !w->proc) return 0;
  // A dead window receives only WM_DESTROY.
  if (!w->alive && id != WM_DESTROY) return 0;
  return w->proc(w, id, wParam, lParam);
}

void SetUserData(Window* w, void* data) {
  if (w) w->userData = data;
}
void* GetUserData(Window* w) { return w ? w->userData : nullptr; }

void SetWindowText(Window* w, const std::string& cp932) {
  if (!w) return;
  if (w->parent) {
    SendMessage(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(cp932.c_str()));
    return;
  }
  w->caption = cp932;
  if (Backend* b = CurrentBackend()) b->TitleChanged(*w);
}

std::string GetWindowText(Window* w) {
  if (!w) return {};
  if (w->parent) {
    // The buffer holds length plus one for the terminator, and the result is cut to the smaller of
    // the copied count and the length: length 5, buffer 6, 5 copied gives 5 characters.
    const auto length = static_cast<std::size_t>(SendMessage(w, WM_GETTEXTLENGTH, 0, 0));
    std::string text(length + 1, '\0');
    const auto n = static_cast<std::size_t>(
        SendMessage(w, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data())));
    text.resize(std::min(n, length));
    return text;
  }
  return w->caption;
}

void ShowWindow(Window* w, int command) {
  if (!w || !w->alive) return;
  if (w->parent) {
    // For a child, every command but SW_HIDE simply shows it.
    w->visible = command != SW_HIDE;
    if (!w->visible) DropChildFocus(w);
    MarkChildChanged(w);
    return;
  }
  switch (command) {
    case SW_HIDE:
      w->visible = false;
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      w->visible = true;
      w->iconic = true;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_MAXIMIZE:
      w->visible = true;
      w->iconic = false;
      break;
    // Other show commands leave iconic as it was.
    default:
      w->visible = true;
      break;
  }
  if (Backend* b = CurrentBackend()) b->ShowChanged(*w, command);
}

bool IsWindowVisible(Window* w) { return w && w->alive && w->visible; }
bool IsIconic(Window* w) { return w && w->iconic; }

void SetForegroundWindow(Window* w) {
  if (!w || !w->alive) return;
  while (w->parent) w = w->parent;
  if (Backend* b = CurrentBackend()) b->Raise(*w);
}

// For a top-level window, any child focus is dropped and the window is raised. A child takes focus
// only while visible and enabled; g_focusChild changes before the messages are sent, so handlers
// already see the new owner.
void SetFocus(Window* w) {
  if (!w || !w->alive) return;
  if (!w->parent) {
    if (g_focusChild) DropChildFocus(g_focusChild);
    SetForegroundWindow(w);
    return;
  }
  if (!w->visible || !w->enabled) return;
  SetForegroundWindow(w);
  if (g_focusChild == w) return;
  Window* old = g_focusChild;
  g_focusChild = w;
  if (old && old->alive) {
    SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(w), 0);
    MarkChildChanged(old);
  }
  SendMessage(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  MarkChildChanged(w);
}

// The focused child counts only while its top-level window is the active one; otherwise the active
// window itself is returned.
Window* GetFocus() {
  Window* active = GetActiveWindow();
  if (g_focusChild && g_focusChild->alive) {
    Window* top = g_focusChild;
    while (top->parent) top = top->parent;
    if (top == active) return g_focusChild;
  }
  return active;
}

Window* GetParent(Window* w) { return w ? w->parent : nullptr; }

WindowProc SetWindowProc(Window* w, WindowProc proc) {
  if (!w) return nullptr;
  WindowProc old = w->proc;
  w->proc = proc;
  return old;
}
WindowProc GetWindowProc(Window* w) { return w ? w->proc : nullptr; }

LRESULT CallWindowProc(WindowProc proc, Window* w, std::uint32_t id, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(w, id, wParam, lParam) : DefWindowProc(w, id, wParam, lParam);
}

void EnableWindow(Window* w, bool enable) {
  if (!w || w->enabled == enable) return;
  w->enabled = enable;
  if (!enable) DropChildFocus(w);
  MarkChildChanged(w);
}
bool IsWindowEnabled(Window* w) { return w && w->alive && w->enabled; }

void MoveWindow(Window* w, int x, int y, int width, int height) {
  if (!w || !w->parent) return;
  w->x = x;
  w->y = y;
  w->clientWidth = std::max(width, 1);
  w->clientHeight = std::max(height, 1);
  MarkChildChanged(w);
}

void InvalidateWindow(Window* w) {
  if (!w) return;
  if (w->parent) {
    MarkChildChanged(w);
  } else {
    w->childrenDirty = true;
  }
}

// Keys go to the focused child only if it is alive, visible, enabled and a descendant of top;
// otherwise they go to top.
Window* KeyTarget(Window* top) {
  Window* c = g_focusChild;
  if (!c || !c->alive || !c->visible || !c->enabled) return top;
  for (Window* p = c->parent; p; p = p->parent) {
    if (p == top) return c;
  }
  return top;
}

Window* GetActiveWindow() {
  Backend* b = CurrentBackend();
  if (!b) return nullptr;
  for (Window* w : g_windows) {
    if (w->alive && b->HasFocus(*w)) return w;
  }
  return nullptr;
}

void SetWindowStyle(Window* w, std::uint32_t style) {
  if (!w) return;
  w->style = style;
  if (w->parent) return;
  if (Backend* b = CurrentBackend()) b->GeometryChanged(*w);
}
std::uint32_t GetWindowStyle(Window* w) { return w ? w->style : 0; }

// The menu strip lies above the client origin: with a 20-pixel bar, 640x480 gives {0, -20, 640,
// 480}.
Rect AdjustWindowRect(int clientWidth, int clientHeight, bool withMenu) {
  int menu = withMenu ? GetMenuBarHeight() : 0;
  return Rect{0, -menu, clientWidth, clientHeight};
}

// For a top-level window, height includes the menu strip: a height of 620 with a 20-pixel strip
// leaves a 600-pixel client.
void SetWindowPos(Window* w, int x, int y, int width, int height, bool topmost) {
  if (!w) return;
  if (w->parent) {
    MoveWindow(w, x, y, width, height);
    return;
  }
  const int menu = ClientTop(*w);
  w->x = x;
  w->y = y;
  PublishClientOrigin(*w);
  w->topmost = topmost;
  int cw = std::max(width, 1), ch = std::max(height - menu, 1);
  // The buffer is rebuilt only when the client size changes; the whole new frame is marked dirty.
  if (cw != w->clientWidth || ch != w->clientHeight) {
    std::lock_guard<std::mutex> g(w->pixelsMu);
    // Keep what was presented where it still fits.
    std::vector<std::uint32_t> front(static_cast<size_t>(cw) * ch, 0xFF000000u);
    // Only the overlap is copied; shrinking from 800 to 640 wide copies 640 pixels of each kept
    // row, and new area stays black.
    for (int row = 0; row < std::min(ch, w->clientHeight); ++row) {
      std::memcpy(&front[static_cast<size_t>(row) * cw], &w->front[static_cast<size_t>(row) * w->clientWidth],
                  sizeof(std::uint32_t) * static_cast<size_t>(std::min(cw, w->clientWidth)));
    }
    w->front.swap(front);
    w->clientWidth = cw;
    w->clientHeight = ch;
    w->frontDirty = Rect{0, 0, cw, ch};
  }
  if (Backend* b = CurrentBackend()) b->GeometryChanged(*w);
}

Rect GetClientRect(Window* w) { return w ? Rect{0, 0, w->clientWidth, w->clientHeight} : Rect{}; }

Rect GetWindowRect(Window* w) {
  if (!w) return {};
  if (w->parent) {
    Point o = ClientToScreen(w->parent, Point{w->x, w->y});
    return Rect{o.x, o.y, o.x + w->clientWidth, o.y + w->clientHeight};
  }
  // A top-level window's rectangle includes the menu strip above its client.
  return Rect{w->x, w->y, w->x + w->clientWidth, w->y + ClientTop(*w) + w->clientHeight};
}

void PublishClientOrigin(Window& w) {
  if (w.parent) return;
  // x fills the low 32 bits and y the high 32 bits of one 64-bit atomic, so readers never see a
  // mixed pair. Negatives survive the unsigned casts: -10 is stored as 0xFFFFFFF6 and read back as
  // -10.
  const auto x = static_cast<std::uint32_t>(w.x), y = static_cast<std::uint32_t>(w.y + ClientTop(w));
  w.clientOrigin.store(static_cast<std::uint64_t>(y) << 32 | x, std::memory_order_release);
}

// Safe from any thread for a top-level window: it reads only the published
// origin. A child's own position is the main thread's alone.
Point ClientToScreen(Window* w, Point p) {
  if (!w) return p;
  if (w->parent) return ClientToScreen(w->parent, Point{p.x + w->x, p.y + w->y});
  const std::uint64_t o = w->clientOrigin.load(std::memory_order_acquire);
  const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(o));
  const auto y = static_cast<std::int32_t>(static_cast<std::uint32_t>(o >> 32));
  return Point{p.x + x, p.y + y};
}

Point ScreenToClient(Window* w, Point p) {
  if (!w) return p;
  if (w->parent) {
    Point q = ScreenToClient(w->parent, p);
    return Point{q.x - w->x, q.y - w->y};
  }
  // Reads the window's own position rather than the published origin, so it belongs to the main
  // thread.
  return Point{p.x - w->x, p.y - w->y - ClientTop(*w)};
}

void SetMenu(Window* w, Menu* menu) {
  if (!w || w->parent) return;
  w->menu = menu;
  // The menu changes ClientTop, and so the client origin.
  PublishClientOrigin(*w);
  if (Backend* b = CurrentBackend()) b->MenuChanged(*w);
}
Menu* GetMenu(Window* w) { return w ? w->menu : nullptr; }

void DrawMenuBar(Window* w) {
  if (!w) return;
  if (Backend* b = CurrentBackend()) b->MenuChanged(*w);
}

int GetMenuBarHeight() {
  Backend* b = CurrentBackend();
  return b ? b->MenuBarHeight() : 0;
}

int GetMenuStripOverlap(Window* w) {
  // Nonzero only for a full-screen window with a menu, where the strip is drawn over the client;
  // ClientTop is nonzero in exactly the windowed case.
  if (!w || w->parent || !w->menu || w->fullscreen == FullscreenKind::Off) return 0;
  return GetMenuBarHeight();
}

int ClientTop(const Window& w) {
  if (w.parent || !w.menu || w.fullscreen != FullscreenKind::Off) return 0;
  return GetMenuBarHeight();
}

Rect ChildWindowRect(const Window& child) {
  // The child's rectangle is in its parent's window coordinates, shifted below any menu strip.
  const int top = child.parent ? ClientTop(*child.parent) : 0;
  return Rect{child.x, child.y + top, child.x + child.clientWidth, child.y + top + child.clientHeight};
}

Window* ChildWindowAt(Window& top, Point client) {
  for (auto it = top.children.rbegin(); it != top.children.rend(); ++it) {
    Window* c = *it;
    // Hidden and disabled children let the point fall through to the ones beneath them or to the
    // parent.
    if (!c->alive || !c->visible || !c->enabled) continue;
    if (client.x >= c->x && client.x < c->x + c->clientWidth && client.y >= c->y && client.y < c->y + c->clientHeight) {
      return c;
    }
  }
  return nullptr;
}

void GetScreenSize(int* width, int* height) {
  // These sizes are returned when no backend is set.
  int w = 1024, h = 600;
  if (Backend* b = CurrentBackend()) b->GetScreenSize(&w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

bool OpenUrl(const std::string& url) {
  Backend* b = CurrentBackend();
  return b && b->OpenUrl(url);
}

int GetScreenBitsPerPixel() {
  Backend* b = CurrentBackend();
  return b ? b->ScreenBitsPerPixel() : 32;
}

void FillFrontRect(Window* w, Rect r, std::uint32_t argb) {
  if (!w) return;
  // The size is read under the lock too: a resize swaps the buffer under it.
  std::lock_guard<std::mutex> g(w->pixelsMu);
  int x0 = Clamp(r.left, 0, w->clientWidth), x1 = Clamp(r.right, 0, w->clientWidth);
  int y0 = Clamp(r.top, 0, w->clientHeight), y1 = Clamp(r.bottom, 0, w->clientHeight);
  if (x0 >= x1 || y0 >= y1) return;
  const Rect changed = FillChangedPixels(w->front.data(), static_cast<std::size_t>(w->clientWidth), x0, y0, x1 - x0,
                                         y1 - y0, argb);
  w->frontDirty = UnionRect(w->frontDirty, changed);
}

void PresentPixels(Window* w, const std::uint32_t* pixels, int pitchBytes, int sx, int sy, int width, int height,
                   int dx, int dy) {
  if (!w || !pixels || width <= 0 || height <= 0) return;
  // The movie threads present too: the size is read under the lock that
  // a resize swaps the buffer under.
  std::lock_guard<std::mutex> g(w->pixelsMu);
  // Clip the destination to the client area; the source moves with it.
  int x0 = Clamp(dx, 0, w->clientWidth), y0 = Clamp(dy, 0, w->clientHeight);
  int x1 = Clamp(dx + width, 0, w->clientWidth), y1 = Clamp(dy + height, 0, w->clientHeight);
  if (x0 >= x1 || y0 >= y1) return;
  // Clipping moves the source by the same amount: with dx = -10 and sx = 0, x0 is 0 and reading
  // starts at source column 10.
  const auto* src = reinterpret_cast<const std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(sy + (y0 - dy)) * pitchBytes +
                    sizeof(std::uint32_t) * static_cast<std::size_t>(sx + (x0 - dx));
  // Only what differs from the picture shown already goes to the screen.
  const Rect changed = CopyChangedPixels(w->front.data(), static_cast<std::size_t>(w->clientWidth), x0, y0, x1 - x0,
                                         y1 - y0, src, pitchBytes);
  w->frontDirty = UnionRect(w->frontDirty, changed);
}

}  // namespace pl
