/*
 * Draws two layers over a screen on each tick. CWeather decodes a small and a large picture for
 * each of its three kinds from built-in resources, lays out 64 particles once from a fixed seed
 * table, and on each tick moves every particle and blends its current frame at the layer alpha:
 * rain steps straight down and to the right, while snow and petals drift on a sine. COverlay
 * decodes one picture of at least 1024 x 600 and blends it tiled with wrap-around, in up to four
 * pieces. TickWeatherLayers wraps the screen in a view and runs the weather first, so the overlay
 * lands on top. Movement happens only when tick is 1; other ticks redraw in place.
 */
#include "graphics/weather.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/app_base.h"
#include "framework/arc.h"
#include "graphics/abm_image.h"
#include "graphics/blit.h"
#include "graphics/crt_random.h"
#include "graphics/picture_file.h"
#include "graphics/transition.h"
#include "graphics/virtual_screen.h"
#include "platform/file.h"
#include "platform/resources.h"
#include "platform/text.h"

// Each picture holds frameCount frames stacked vertically, each frameWidth x frameHeight: frame 5
// of the large petal picture starts at row 5 x 24 = 120.
const WeatherImage CWeather::kImages[3][2] = {
    {{16, 16, 1, "SNOW01"}, {24, 24, 1, "SNOW02"}},
    {{16, 64, 1, "RAIN01"}, {24, 128, 1, "RAIN02"}},
    {{16, 16, 16, "HANA01"}, {24, 24, 16, "HANA02"}},
};

namespace {

// Set by SetWeatherLayers; while one is null, TickWeatherLayers skips that layer.
CWeather* g_pWeather = nullptr;
COverlay* g_pOverlay = nullptr;

// 65 fixed values in 0..32767, read forward for the sine phases and
// backward for the start heights: the C runtime's sequence from seed 1.
const std::array<int, 65>& Seeds() {
  // Built once, on the first call; later calls return the same table.
  static const std::array<int, 65> seeds = [] {
    std::array<int, 65> s{};
    CrtRandom r;
    r.Seed(1);
    for (int& v : s) v = r.Next();
    return s;
  }();
  return seeds;
}

// Width and height of a picture file from its header (bytes 18 and 22);
// false for a file too short to hold them or of no usable size.
bool PictureSize(ByteSpan file, int* width, int* height) {
  // 26 bytes reach the end of the four-byte height at offset 22.
  if (file.size() < 26) return false;
  // Four bytes read little-endian as a signed 32-bit value.
  auto word = [&](std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(file[at]) | (static_cast<std::uint32_t>(file[at + 1]) << 8) |
                                     (static_cast<std::uint32_t>(file[at + 2]) << 16) |
                                     (static_cast<std::uint32_t>(file[at + 3]) << 24));
  };
  std::int32_t w = word(18), h = word(22);
  // A negative height counts by its magnitude.
  if (h < 0) h = -h;
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return false;
  *width = w;
  *height = h;
  return true;
}

// One horizontal (or vertical) run of a wrapped tiling: `length` screen
// pixels from `screen` show picture pixels from `image`.
struct Run {
  int screen, image, length;
};

// The pieces of a picture of size `size` placed at `pos` (which moves in
// -screenSize .. size), tiled with period `size`, over a screen line of
// `screenSize` pixels.
int WrapRuns(int pos, int size, int screenSize, Run runs[2]) {
  int n = 0;
  // Example: pos -100, size 1200, screen 1024 gives {0, 1100, 100}, which puts the picture's last
  // 100 columns on the screen's first 100, then {100, 0, 924}.
  if (pos < 0) {
    int lead = std::min(-pos, screenSize);
    runs[n++] = Run{0, size - lead, lead};
    if (lead < screenSize) runs[n++] = Run{lead, 0, std::min(screenSize - lead, size)};
  } else {
    // Example: pos 300, size 1200, screen 1024 gives {0, 300, 900}, then the picture's start again
    // from screen 900 as {900, 0, 124}.
    int first = std::min(size - pos, screenSize);
    if (first > 0) runs[n++] = Run{0, pos, first};
    if (size - pos < screenSize) {
      // At pos == size the first run is empty, and the second starts at screen 0 from the
      // picture's start.
      int at = std::max(size - pos, 0);
      runs[n++] = Run{at, 0, std::min(screenSize - at, size)};
    }
  }
  return n;
}

}  // namespace

int CWeather::Create(const std::int32_t* noEffect) {
  // The switch is read through this pointer on every tick, so it has to stay valid while the layer
  // runs; null means effects are never switched off.
  m_pNoEffect = noEffect;
  // A failed picture leaves the particles unbuilt.
  if (!LoadImages()) return 0;
  BuildParticles();
  return 1;
}

void CWeather::FreeImages() {
  for (int k = 0; k < 3; ++k) {
    m_Small[k].Destroy();
    m_Big[k].Destroy();
  }
}

int CWeather::LoadImages() {
  // Frees the pictures of an earlier load before decoding again.
  FreeImages();
  for (int kind = 0; kind < 3; ++kind) {
    for (int size = 0; size < 2; ++size) {
      std::span<const std::uint8_t> res = pl::FindResource("IMG", kImages[kind][size].resource);
      ByteSpan file(res.data(), res.size());
      int w = 0, h = 0;
      // A picture the program was built without stays empty: its particles
      // are not drawn.
      if (!PictureSize(file, &w, &h)) continue;
      // Size 1 is the large picture of the kind.
      CBuffer& buf = size ? m_Big[kind] : m_Small[kind];
      if (buf.Create(0, w, h, nullptr) != CBuffer::kCreateOk) {
        ShowWarning(size ? SJ("m_pcPixBig の作成に失敗しました。") : SJ("m_pcPix の作成に失敗しました。"));
        return 0;
      }
      DecodeAbm(file, buf);
    }
  }
  return 1;
}

// Large particles (0..15) start at x 32, 96, ..., 992 and small ones (16..63) at x 10, 31, ...,
// 997. Start heights run 0..-599, at or above the screen top; phases run 0..64 and ticks 0..15.
// The seed table fixes all of these, so every run lays out alike.
void CWeather::BuildParticles() {
  const std::array<int, 65>& seed = Seeds();
  for (int i = 0; i < kParticles; ++i) {
    WeatherParticle& p = m_Particles[static_cast<std::size_t>(i)];
    p = WeatherParticle{};
    p.large = i < kLarge;
    p.startX = p.large ? 32 + 64 * i : -326 + 21 * i;
    p.startY = -(seed[static_cast<std::size_t>(64 - i)] % 600);
    p.x = p.startX;
    p.y = p.startY;
    p.tick = i % 16;
    p.phase = seed[static_cast<std::size_t>(i)] % 65;
  }
}

void CWeather::Start(int kind) {
  // A kind asked for during the fade is kept, and Tick starts it once alpha reaches 0.
  if (m_nState == kLayerFadingOut) {
    m_nPending = kind;
    return;
  }
  m_nPending = kNoKind;
  m_nState = kLayerOn;
  // Out-of-range kinds wrap: -1 becomes petals (2) and 3 becomes snow (0).
  m_nKind = kind < 0 ? 2 : kind > 2 ? 0 : kind;
  // There is no fade-in: the layer appears at full opacity.
  m_nAlpha = 255;
  // The sizes depend on the kind, so they are measured again before the particles restart.
  MeasureImages();
  Restart();
}

void CWeather::MeasureImages() {
  for (WeatherParticle& p : m_Particles) {
    const CBuffer& pic = Picture(m_nKind, p.large);
    p.width = pic.Width();
    p.height = pic.Height();
  }
}

void CWeather::Restart() {
  int large = 0, small = 0;
  for (WeatherParticle& p : m_Particles) {
    p.x = p.startX;
    p.y = p.startY;
    const int frames = kImages[m_nKind][p.large ? 1 : 0].frameCount;
    // Frames are numbered within each size group. With the petals' 16 frames, the 16 large
    // particles get frames 0..15 and the 48 small ones get 0..15 three times; snow and rain have
    // one frame, so every particle shows frame 0.
    p.frame = (p.large ? large++ : small++) % std::max(frames, 1);
  }
}

void CWeather::Tick(CBuffer& target, int tick) {
  if (m_nState == kLayerFadingOut && tick == 1) {
    // Each tick-1 step takes a quarter off: 255, 192, 144, 108, 81, 61, 46, 35, 27, 21, 16, then
    // 12, which is cut to 0. The fade therefore takes 11 steps.
    m_nAlpha -= m_nAlpha / 4;
    if (m_nAlpha < 16) m_nAlpha = 0;
  }
  if (m_nAlpha == 0) {
    m_nState = kLayerOff;
    // A waiting kind starts in this same call, so its particles already move and draw on this
    // tick.
    if (m_nPending != kNoKind) Start(m_nPending);
  }
  // Switching effects off freezes and hides the particles, though a fade-out above still advances.
  if (m_nState == kLayerOff || (m_pNoEffect && *m_pNoEffect == 1)) return;
  for (WeatherParticle& p : m_Particles) MoveParticle(p, tick, target);
}

void CWeather::MoveParticle(WeatherParticle& p, int tick, CBuffer& target) {
  const WeatherImage& image = kImages[m_nKind][p.large ? 1 : 0];
  // Only tick 1 moves particles; a particle that has just left the bottom is not drawn on that
  // tick.
  if (tick == 1) {
    bool visible = m_nKind == 1 ? FallParticle(p, image) : DriftParticle(p, image);
    if (!visible) return;
  }
  // A particle still waiting above the screen at its start height is skipped until it comes within
  // one frame of the top and left edges.
  if (p.x >= -image.frameWidth && p.y >= -image.frameHeight) DrawParticle(p, image, target);
}

bool CWeather::DriftParticle(WeatherParticle& p, const WeatherImage& image) {
  // Sideways drift starts only once the particle is below the top edge; the phase runs 0..64 and
  // wraps.
  if (p.y > 0) p.x += (transition::kSine[static_cast<std::size_t>(p.phase)] + 16) / 32 - 1;
  if (++p.phase > 64) p.phase = 0;
  if (++p.tick > 15) p.tick = 0;
  if (++p.frame >= image.frameCount) p.frame = 0;
  // Large particles fall 3 pixels a tick, small ones 2.
  p.y += p.large ? 3 : 2;
  // Leaving the right edge puts the particle back past the left: small snow at x 1030 goes to 1030
  // - 16 - 1024 = -10.
  if (p.x >= 1024) p.x = p.x - image.frameWidth - 1024;
  if (p.y < 600) return true;
  // The first tick at or past row 600 only hides the particle. Because the first such row is at
  // most 602, the particle reaches 602 or 603 only on the next tick, which sends it back to its
  // start.
  if (p.y >= (p.large ? 603 : 602)) {
    p.x = p.startX;
    p.y = p.startY;
  }
  return false;
}

bool CWeather::FallParticle(WeatherParticle& p, const WeatherImage& image) {
  const int step = p.large ? 128 : 64;
  // Rain slides 24 pixels right per tick once below the top edge, and falls 64 (small) or 128
  // (large).
  if (p.y > 0) p.x += 24;
  if (++p.tick > 15) p.tick = 0;
  if (++p.frame >= image.frameCount) p.frame = 0;
  p.y += step;
  if (p.x >= 1024) p.x = p.x - image.frameWidth - 1024;
  if (p.y < 600) return true;
  // As with drift, the tick that passes row 600 hides the drop, and the next one returns it to its
  // start.
  if (p.y >= 600 + step) {
    p.x = p.startX;
    p.y = p.startY;
  }
  return false;
}

void CWeather::DrawParticle(const WeatherParticle& p, const WeatherImage& image, CBuffer& target) {
  const CBuffer& pic = Picture(m_nKind, p.large);
  // A picture the program was built without is empty, so its particles are skipped here.
  if (pic.Empty()) return;
  // The frame's rows of the picture, clipped to the picture and the target.
  int sx = 0, sy = p.frame * image.frameHeight;
  int w = std::min(image.frameWidth, pic.Width()), h = std::min(image.frameHeight, pic.Height() - sy);
  int dx = p.x, dy = p.y;
  // Left clipping example: small snow at x -10 blits from picture column 10, 6 pixels wide, at
  // screen x 0.
  if (dx < 0) {
    sx -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  // At the right edge, x 1020 leaves 4 columns.
  w = std::min(w, target.Width() - dx);
  h = std::min(h, target.Height() - dy);
  if (w <= 0 || h <= 0) return;
  AlphaBlt32(target, pic, dx, dy, w, h, sx, sy, m_nAlpha);
}

void CWeather::Destroy() {
  FreeImages();
  m_nState = kLayerOff;
  m_nAlpha = 0;
}

int COverlay::Open(const char* name, CArc* archive) {
  if (!LoadImage(name, archive)) return 0;
  // Alpha starts at 1 because Draw switches off any layer whose alpha is 0.
  m_nState = kLayerOn;
  // The start position equals the picture's size, the far end of the wrap range, so the first
  // piece shown begins at the picture's start.
  m_nX = m_Image.Width();
  m_nY = m_Image.Height();
  m_nAlpha = 1;
  m_strName = name ? name : "";
  return 1;
}

// Leaves state, alpha, position and speed as they are.
int COverlay::Load(const char* name, CArc* archive) { return LoadImage(name, archive); }

int COverlay::LoadImage(const char* name, CArc* archive) {
  // The old picture is freed first, so a failed load leaves the overlay empty and undrawn.
  m_Image.Destroy();
  if (!name || !*name) return 0;
  // Only the name with ".abm" appended is searched for.
  const PictureName names[] = {{std::string(name) + ".abm", false}};
  PictureFile picture;
  if (FindPictureFile(names, archive, &picture) != kPictureFound) return 0;
  ByteSpan span(picture.bytes.data(), picture.bytes.size());
  int w = 0, h = 0;
  if (!PictureSize(span, &w, &h)) return 0;
  if (m_Image.Create(0, w, h, nullptr) != CBuffer::kCreateOk) {
    ShowWarning(SJ("m_pcPixFr の作成に失敗しました。"));
    return 0;
  }
  DecodeAbm(span, m_Image);
  return 1;
}

void COverlay::Draw(int tick, CBuffer& target) {
  // Fading in adds a quarter of the gap to 255 on each tick 1: 1, 64, 111, 147, and so on.
  if (m_nState == kLayerOn && tick == 1) m_nAlpha = std::clamp(m_nAlpha + (255 - m_nAlpha) / 4, 0, 255);
  if (m_nState == kLayerFadingOut && tick == 1) {
    m_nAlpha -= m_nAlpha / 4;
    if (m_nAlpha < 16) m_nAlpha = 0;
  }
  if (m_nAlpha == 0) m_nState = kLayerOff;
  const int W = m_Image.Width(), H = m_Image.Height();
  // Two runs per axis cover the screen only when the picture is at least as large as the screen,
  // so smaller pictures are not drawn.
  if (m_nState == kLayerOff || (m_pNoEffect && *m_pNoEffect == 1) || m_Image.Empty() || W < 1024 || H < 600) return;
  const int sw = std::min(target.Width(), 1024), sh = std::min(target.Height(), 600);
  Run cols[2], rows[2];
  // Up to two column runs times two row runs gives four blits when the picture wraps on both axes.
  int nc = WrapRuns(m_nX, W, sw, cols), nr = WrapRuns(m_nY, H, sh, rows);
  for (int r = 0; r < nr; ++r) {
    for (int c = 0; c < nc; ++c) {
      AlphaBlt32(target, m_Image, cols[c].screen, rows[r].screen, cols[c].length, rows[r].length, cols[c].image,
                 rows[r].image, m_nAlpha);
    }
  }
  // The speed is per tick: a draw that is not the tick's own (a rebuild,
  // a second draw of the same tick) shows the picture where it stands.
  if (tick != 1) return;
  // Positions stay within -1024..W and -600..H, the range WrapRuns is written for. A step below
  // -1024 jumps to W and one past W jumps to -1024: with m_nDx -8, -1020 becomes -1028 and then W.
  m_nX += m_nDx;
  if (m_nX < -1024) m_nX = W;
  if (m_nX > W) m_nX = -1024;
  m_nY += m_nDy;
  if (m_nY < -600) m_nY = H;
  if (m_nY > H) m_nY = -600;
}

void COverlay::Free() {
  m_Image.Destroy();
  m_nState = kLayerOff;
  m_nAlpha = 0;
}

void SetWeatherLayers(CWeather* weather, COverlay* overlay) {
  g_pWeather = weather;
  g_pOverlay = overlay;
}
CWeather* GetWeather() { return g_pWeather; }
COverlay* GetOverlay() { return g_pOverlay; }

void TickWeatherLayers(VirtualScreen* screen, int tick) {
  if (!screen) return;
  bool weather = g_pWeather && g_pWeather->m_nState != kLayerOff;
  bool overlay = g_pOverlay && g_pOverlay->m_nState != kLayerOff;
  // Nothing is set up or drawn while both layers are off.
  if (!weather && !overlay) return;
  CBuffer view;
  // A 1024 x 600, 32-bit view over the screen's pixels is the target that both layers draw into.
  SetupDibHeader(view, kScreenWidth, 32, kScreenHeight, screen->Pixels(), screen->m_Surface.m_pMmx);
  // The weather goes first and the overlay second, so the overlay covers the particles.
  if (g_pWeather) g_pWeather->Tick(view, tick);
  if (g_pOverlay) g_pOverlay->Draw(tick, view);
}
