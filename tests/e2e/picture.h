// What the player sees: the picture the main window presented last, read
// back from the fake backend as 0xAARRGGBB pixels in rows of kScreenW. The
// end-to-end tests look at the screen through this one type.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "framework/globals.h"
#include "platform/backend.h"
#include "platform/window.h"

namespace kvtest {

inline constexpr int kScreenW = 1024, kScreenH = 600;

struct Rect {
  int x, y, w, h;
};

// Channel `c` of a pixel: 0 blue, 1 green, 2 red.
inline int ChannelOf(std::uint32_t p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFF); }
// Sets of channels, a bit each by ChannelOf's numbers.
inline constexpr int kBlueChannel = 1, kGreenChannel = 2, kRedChannel = 4, kRgbChannels = 7;
// The two colours differ by at most `tolerance` in each channel of
// `channels` (red, green and blue unless told; the fourth byte aside).
inline bool NearColour(std::uint32_t a, std::uint32_t b, int tolerance = 2, int channels = kRgbChannels) {
  for (int c = 0; c < 3; ++c)
    if ((channels >> c & 1) && std::abs(ChannelOf(a, c) - ChannelOf(b, c)) > tolerance) return false;
  return true;
}

// A presented picture, kW x kH (empty when none).
struct Picture {
  static constexpr int kW = kScreenW, kH = kScreenH;
  std::vector<std::uint32_t> px;
  bool Empty() const { return px.size() != static_cast<std::size_t>(kW) * kH; }
  std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * kW + x]; }
  // The colour alone, 0x00RRGGBB.
  std::uint32_t Rgb(int x, int y) const { return At(x, y) & 0xFFFFFFu; }
  static int R(std::uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
  static int G(std::uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
  static int B(std::uint32_t p) { return static_cast<int>(p & 0xFF); }
  // Pixels of the rectangle (every `step`-th in each direction) whose
  // colour is not near black.
  int Lit(Rect r, int step = 4) const {
    if (Empty()) return 0;
    int n = 0;
    for (int y = r.y; y < r.y + r.h; y += step)
      for (int x = r.x; x < r.x + r.w; x += step) n += NearColour(At(x, y), 0, 12) ? 0 : 1;
    return n;
  }
  // Pixels (every 4th) that differ from the other picture by more than the
  // tolerance in some channel.
  int Differs(const Picture& o, Rect r, int tolerance = 2) const {
    if (Empty() || o.Empty()) return r.w * r.h;
    int n = 0;
    for (int y = r.y; y < r.y + r.h; y += 4)
      for (int x = r.x; x < r.x + r.w; x += 4) n += NearColour(At(x, y), o.At(x, y), tolerance) ? 0 : 1;
    return n;
  }
  // The same colour at every pixel (the fourth byte aside).
  bool SameColours(const Picture& o) const {
    if (px.size() != o.px.size()) return false;
    for (std::size_t i = 0; i < px.size(); ++i)
      if ((px[i] & 0xFFFFFFu) != (o.px[i] & 0xFFFFFFu)) return false;
    return true;
  }
};

inline bool Inside(int x, int y, const Rect& r) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }
// Pixels of `area` (outside `skip`) whose colours differ between the
// pictures at all: the whole area when either is empty.
inline int Differ(const Picture& a, const Picture& b, Rect area, const std::vector<Rect>& skip = {}) {
  if (a.Empty() || b.Empty()) return area.w * area.h;
  int n = 0;
  for (int y = area.y; y < area.y + area.h; ++y)
    for (int x = area.x; x < area.x + area.w; ++x) {
      bool skipped = false;
      for (const Rect& r : skip) skipped = skipped || Inside(x, y, r);
      if (!skipped && a.Rgb(x, y) != b.Rgb(x, y)) ++n;
    }
  return n;
}

// What the main window shows now: empty without a window, or while the
// window is not the screen's size.
inline Picture PresentedPicture() {
  Picture p;
  pl::Window* w = GetMainWindowHandle();
  if (!w) return p;
  std::lock_guard<std::mutex> lock(w->pixelsMu);
  if (w->clientWidth != kScreenW || w->clientHeight != kScreenH) return p;
  p.px = w->front;
  return p;
}

}  // namespace kvtest
