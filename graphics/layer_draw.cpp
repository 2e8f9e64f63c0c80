/*
 * Draws layer image records onto virtual screens: DrawLayerImage chooses the working screen, the
 * opacity and the stacked state strip, then dispatches on m_nKind to drawers that wrap the screen
 * and the record's pixels in CBuffer views and pass them to the blit routines. The animated kinds
 * keep their position in the record: kinds 1 and 3 step one sequence over a stack of equal frames,
 * while kind 2 steps group 0 as the base and each further group as a separate part. Every draw
 * records the frame it shows before advancing, and FramesToShow, FramesShown and StepAnimation
 * read or advance that same state without drawing. Optional callbacks come from the hooks set
 * through SetLayerDrawHooks.
 */
#include "graphics/layer_draw.h"

#include <algorithm>

#include "framework/globals.h"
#include "graphics/blend_table.h"
#include "graphics/blit.h"
#include "graphics/crt_random.h"
#include "platform/time.h"

namespace {

// Each callback may be empty and is tested before use, so an unset hook means full window opacity,
// no background, no mouth rest and no last sprite.
LayerDrawHooks g_Hooks;
// Counts DrawLayerImage calls whose working screen is 2 or 3, whatever kind they draw and even
// when nothing is drawn.
std::uint32_t g_nSceneLayerDraws = 0;

// A 32-bit view over the screen's pixel pointer at the fixed screen size, with the SIMD choice
// taken from GetMmxFlag.
CBuffer ScreenView(VirtualScreen* s) {
  CBuffer v;
  SetupDibHeader(v, kScreenWidth, 32, kScreenHeight, s->m_Surface.m_pcPix, GetMmxFlag());
  return v;
}

CBuffer PixelView(std::uint32_t* pixels, int w, int h) {
  CBuffer v;
  SetupDibHeader(v, w, 32, h, pixels);
  return v;
}

// One blit of a source block with the record's blend mode.
void BlitByMode(int blendMode, CBuffer& dst, const CBuffer& src, int x, int y, int opacity) {
  // The whole source block is drawn with its corner at (x, y): mode 1 adds, 2 and 3 paint the
  // source's alpha shape in black or white, and any other mode blends by opacity, 255 meaning
  // source alpha alone.
  const int w = src.Width(), h = src.Height();
  switch (blendMode) {
    case 1: AddBlt32(dst, src, x, y, w, h, 0, 0); break;
    case 2: FillImageRect(dst, src, x, y, w, h, 0, 0, 0, 0, 0); break;
    case 3: FillImageRect(dst, src, x, y, w, h, 0, 0, 255, 255, 255); break;
    default: AlphaBlt32(dst, src, x, y, w, h, 0, 0, opacity); break;
  }
}

bool CoversScreen(int x, int y, int w, int h) { return x <= 0 && y <= 0 && x + w >= kScreenWidth && y + h >= kScreenHeight; }

// The frame of the current sequence of a kind-1/3 record; a number past
// the frames shows frame 0.
int CurrentFrame(const CLayerImage& rec) {
  // Reads the frame at m_nPosition in sequence m_nCurSeq; a number at or past m_nFrameCount falls
  // back to frame 0 so the view stays inside the stack.
  SequenceRecord r;
  FindSequenceRecord(rec.SequenceData(), rec.m_nCurSeq, &r);
  const int f = r.Frame(rec.m_nPosition);
  return f < rec.m_nFrameCount ? f : 0;
}

void AdvanceSequence(CLayerImage& rec) {
  // The 16-bit position wraps to 0 on reaching the sequence length, so a length of 0 or 1 keeps it
  // at 0.
  rec.m_nPosition = static_cast<std::uint16_t>(rec.m_nPosition + 1);
  if (rec.m_nPosition >= GetImageSequenceLength(rec, rec.m_nCurSeq)) rec.m_nPosition = 0;
}

bool StackReady(const CLayerImage& rec) {
  // Every frame is stacked in m_Pixels at w x h each, and all must be present: 64 x 32 with 4
  // frames needs 8192 pixels.
  return rec.m_nWidth > 0 && rec.m_nHeight > 0 && rec.m_nFrameCount > 0 &&
         rec.m_Pixels.size() >= static_cast<std::size_t>(rec.m_nWidth) * rec.m_nHeight * rec.m_nFrameCount;
}

}  // namespace

void SetLayerDrawHooks(const LayerDrawHooks& hooks) { g_Hooks = hooks; }
const LayerDrawHooks& GetLayerDrawHooks() { return g_Hooks; }

void DrawFrameImage(CLayerImage& rec, int x, int y, VirtualScreen* screen) {
  if (!screen || !StackReady(rec)) return;
  const int f = CurrentFrame(rec);
  CBuffer dst = ScreenView(screen);
  const CBuffer frame = PixelView(rec.Frame(f), rec.m_nWidth, rec.m_nHeight);
  const CBuffer base = PixelView(rec.Frame(0), rec.m_nWidth, rec.m_nHeight);
  const int w = rec.m_nWidth, h = rec.m_nHeight;
  // Mode 1 composes the frame over frame 0 and adds that to the screen; modes 2 and 3 fill the
  // frame's shape; other modes write the frame over frame 0 into the screen, replacing rather than
  // blending with what was there.
  switch (rec.m_nBlendMode) {
    case 1: BlendImageRows(dst, frame, x, y, w, h, 0, 0, base, 0, 0); break;
    case 2: FillImageRect(dst, frame, x, y, w, h, 0, 0, 0, 0, 0); break;
    case 3: FillImageRect(dst, frame, x, y, w, h, 0, 0, 255, 255, 255); break;
    default: AlphaBlendBlit(frame, dst, x, y, w, h, 0, 0, base, 0, 0); break;
  }
  // The frame is recorded before the position advances, so FramesShown reports it while
  // FramesToShow already sees the next.
  rec.m_nShownFrame = f;
  AdvanceSequence(rec);
}

void DrawImageKind3(CLayerImage& rec, int x, int y, VirtualScreen* screen, int opacity) {
  if (!screen || !StackReady(rec)) return;
  CBuffer dst = ScreenView(screen);
  const int f = CurrentFrame(rec);
  BlitByMode(rec.m_nBlendMode, dst, PixelView(rec.Frame(f), rec.m_nWidth, rec.m_nHeight), x, y, opacity);
  rec.m_nShownFrame = f;
  AdvanceSequence(rec);
}

void DrawImage32(CLayerImage& rec, int x, int y, VirtualScreen* screen, int state, int stateHeight, int opacity) {
  if (!screen || rec.m_nWidth <= 0 || stateHeight <= 0) return;
  // States are stacked downward at stateHeight rows each: state 2 of 20-row states at width 50
  // starts at pixel 2000. A strip running past the pixels draws nothing.
  const std::size_t start = static_cast<std::size_t>(state) * stateHeight * rec.m_nWidth;
  if (rec.m_Pixels.size() < start + static_cast<std::size_t>(stateHeight) * rec.m_nWidth) return;
  CBuffer dst = ScreenView(screen);
  BlitByMode(rec.m_nBlendMode, dst, PixelView(rec.m_Pixels.data() + start, rec.m_nWidth, stateHeight), x, y, opacity);
}

void DrawIndexedImage(CLayerImage& rec, int x, int y, VirtualScreen* screen, int state, int stateHeight) {
  // Kind 32 keeps pixels rather than a plane, so it takes the 32-bit path at full opacity.
  if (rec.m_nKind == 32) return DrawImage32(rec, x, y, screen, state, stateHeight, 255);
  if (!screen || rec.m_nWidth <= 0 || stateHeight <= 0) return;
  const int w = rec.m_nWidth;
  const std::size_t start = static_cast<std::size_t>(state) * stateHeight * w;
  if (rec.m_Plane.size() < start + static_cast<std::size_t>(stateHeight) * w) return;
  // Kind -8 pairs each index with an alpha byte; other kinds treat index 0 as transparent and draw
  // the rest opaque.
  const bool indexed = rec.m_nKind == -8;
  if (indexed && rec.m_Alpha.size() < rec.m_Plane.size()) return;
  // A record palette of at least 256 four-byte entries replaces the screen's palette.
  const std::uint8_t* palette = rec.m_Palette.size() >= 1024 ? rec.m_Palette.data() : screen->m_Palette;
  int dx = x, dy = y, cw = w, ch = stateHeight, sx = 0, sy = 0;
  // Clipping works in strip coordinates, so sx and sy offset into the state's rows.
  if (!ClipBlit(kScreenWidth, kScreenHeight, w, stateHeight, dx, dy, cw, ch, sx, sy)) return;
  for (int r = 0; r < ch; ++r) {
    const std::size_t row = start + static_cast<std::size_t>(sy + r) * w + sx;
    std::uint32_t* d = screen->Pixels() + static_cast<std::size_t>(dy + r) * kScreenWidth + dx;
    for (int i = 0; i < cw; ++i) {
      const std::uint8_t* e = palette + 4 * rec.m_Plane[row + i];
      if (!indexed) {
        if (!rec.m_Plane[row + i]) continue;
        // Palette byte 0 goes to the pixel's low byte, bytes 1 and 2 above it, and the top byte
        // becomes 0.
        d[i] = e[0] | (static_cast<std::uint32_t>(e[1]) << 8) | (static_cast<std::uint32_t>(e[2]) << 16);
        continue;
      }
      const int a = rec.m_Alpha[row + i];
      // Alpha 0 leaves the pixel and 255 writes the colour outright; only values between blend.
      if (a == 0) continue;
      if (a == 255) {
        d[i] = e[0] | (static_cast<std::uint32_t>(e[1]) << 8) | (static_cast<std::uint32_t>(e[2]) << 16);
        continue;
      }
      // D[a][colour] + D[255 - a][destination]; the alpha byte becomes 0
      std::uint32_t out = 0;
      for (int c = 0; c < 3; ++c) {
        const int dc = static_cast<int>((d[i] >> (8 * c)) & 0xFF);
        out |= static_cast<std::uint32_t>(Div255(a * e[c]) + Div255((255 - a) * dc)) << (8 * c);
      }
      d[i] = out;
    }
  }
}

namespace {

// Group g's block for frame number f: frame 0 is the group's composite
// (what the base shows there), any other number that part.
const std::vector<std::uint32_t>* GroupBlock(const CLayerImage& rec, int g, int f) {
  // Frame 0, and any number past the parts, fall back to the group's composite; composites start
  // at group 1, so group 0 or a group without one gets nullptr and draws nothing.
  const AbmPartSet& ps = rec.m_Parts;
  if (f > 0 && static_cast<std::size_t>(f) < ps.parts.size()) return &ps.parts[f].pixels;
  if (g >= 1 && static_cast<std::size_t>(g - 1) < ps.composites.size()) return &ps.composites[g - 1];
  return nullptr;
}

// True only when the hook is set and reports a rest; running mode-2 groups then show frame 0.
bool MouthRests() { return g_Hooks.mouthRests && g_Hooks.mouthRests(); }

void AdvanceGroup(ImageGroupRecord& g, int shownFrame) {
  auto step = [&g]() {
    g.m_nPosition = static_cast<std::uint16_t>(g.m_nPosition + 1);
    if (g.m_nPosition >= g.m_nSeqLength) g.m_nPosition = 0;
  };
  // Modes other than 1 step on every call.
  if (g.m_nMode != 1) return step();
  // Blinking: hold frame 0 for a random 1..127 ticks, then play through.
  if (g.m_nWait == 0 && shownFrame == 0) {
    CrtRandom& rnd = GetCrtRandom();
    // The wait is seeded from the tick count when it starts; that call only sets it, later calls
    // count down, and the step comes on the call reaching 0. Example: a wait of 3 holds frame 0
    // for four calls.
    rnd.Seed(pl::TickMs() % 32767);
    g.m_nWait = static_cast<std::uint16_t>(rnd.Next() % 127 + 1);
  } else if (g.m_nWait > 0) {
    if (--g.m_nWait == 0) step();
  } else {
    step();
  }
}

// Kind 2 needs at least one group and one part before anything is drawn or stepped.
bool GroupsReady(const CLayerImage& rec) { return !rec.m_Groups.empty() && !rec.m_Parts.parts.empty(); }

// The base: group 0's frame, or part 0 while group 0 stands still.
int BaseFrameNow(const CLayerImage& rec) {
  const ImageGroupRecord& g0 = rec.m_Groups[0];
  SequenceRecord s0;
  FindSequenceRecord(rec.SequenceData(), 0, &s0);
  // Group 0 not running shows part 0; a frame past the parts, or a part tagged with another group,
  // also falls back to part 0.
  int f0 = g0.m_bRunning ? s0.Frame(g0.m_nPosition) : 0;
  if (f0 >= static_cast<int>(rec.m_Parts.parts.size()) || rec.m_Parts.parts[f0].group != 0) f0 = 0;
  return f0;
}

int GroupFrameNow(const CLayerImage& rec, std::size_t g) {
  const ImageGroupRecord& gr = rec.m_Groups[g];
  SequenceRecord sg;
  FindSequenceRecord(rec.SequenceData(), static_cast<int>(g), &sg);
  int f = 0;
  // A running mode-2 group shows frame 0 during a rest while its position still advances; a group
  // not running shows frame 0.
  if (gr.m_nMode == 2 && gr.m_bRunning)
    f = MouthRests() ? 0 : sg.Frame(gr.m_nPosition);
  else if (gr.m_bRunning)
    f = sg.Frame(gr.m_nPosition);
  // Frame numbers at or past m_nFrameCount become 0.
  return f < rec.m_nFrameCount ? f : 0;
}

void StepBase(CLayerImage& rec) {
  ImageGroupRecord& g0 = rec.m_Groups[0];
  SequenceRecord s0;
  FindSequenceRecord(rec.SequenceData(), 0, &s0);
  // Group 0 steps against sequence 0's length with no wait, whether or not it is running.
  g0.m_nPosition = static_cast<std::uint16_t>(g0.m_nPosition + 1);
  if (g0.m_nPosition >= s0.Length()) g0.m_nPosition = 0;
}

}  // namespace

void DrawImageFrames(CLayerImage& rec, int x, int y, VirtualScreen* screen, int opacity) {
  if (!screen || !GroupsReady(rec)) return;
  // The record's position fields hold the draw position only while the groups are drawn and are
  // restored at the end.
  const std::int16_t savedX = rec.m_nX, savedY = rec.m_nY;
  rec.m_nX = static_cast<std::int16_t>(x);
  rec.m_nY = static_cast<std::int16_t>(y);
  CBuffer dst = ScreenView(screen);
  const int f0 = BaseFrameNow(rec);
  {
    // The base part is drawn at (x, y) at its rect size; its rect offset is not applied.
    auto& base = rec.m_Parts.parts[f0];
    if (!base.pixels.empty())
      BlitByMode(rec.m_nBlendMode, dst, PixelView(base.pixels.data(), base.rect.w, base.rect.h), x, y, opacity);
  }
  // The base frame is recorded on the record itself and each group's on its group, each before
  // advancing.
  rec.m_nShownFrame = f0;
  StepBase(rec);
  for (std::size_t g = 1; g < rec.m_Groups.size(); ++g) {
    ImageGroupRecord& gr = rec.m_Groups[g];
    const int f = GroupFrameNow(rec, g);
    const std::vector<std::uint32_t>* block = GroupBlock(rec, static_cast<int>(g), f);
    // A block smaller than its rect, such as 100 pixels for 12 x 10, is skipped, but the group
    // still records and advances its frame.
    const std::size_t need = static_cast<std::size_t>(std::max(gr.m_Rect.w, 0)) * std::max(gr.m_Rect.h, 0);
    if (block && !block->empty() && block->size() >= need)
      BlitByMode(rec.m_nBlendMode, dst,
                 PixelView(const_cast<std::uint32_t*>(block->data()), gr.m_Rect.w, gr.m_Rect.h),
                 x + gr.m_Rect.x, y + gr.m_Rect.y, opacity);
    gr.m_nShownFrame = f;
    AdvanceGroup(gr, f);
  }
  rec.m_nX = savedX;
  rec.m_nY = savedY;
}

// Predicts the next draw without changing state: one frame for kinds 1 and 3; for kind 2 the base,
// then one per group from 1; nothing when not ready.
void FramesToShow(const CLayerImage& rec, std::vector<std::int32_t>* out) {
  out->clear();
  if (rec.m_nKind == 1 || rec.m_nKind == 3) {
    if (StackReady(rec)) out->push_back(CurrentFrame(rec));
  } else if (rec.m_nKind == 2 && GroupsReady(rec)) {
    out->push_back(BaseFrameNow(rec));
    for (std::size_t g = 1; g < rec.m_Groups.size(); ++g) out->push_back(GroupFrameNow(rec, g));
  }
}

// Same layout as FramesToShow, filled with the frames left by the last draw.
void FramesShown(const CLayerImage& rec, std::vector<std::int32_t>* out) {
  out->clear();
  if (rec.m_nKind == 1 || rec.m_nKind == 3) {
    if (StackReady(rec)) out->push_back(rec.m_nShownFrame);
  } else if (rec.m_nKind == 2 && GroupsReady(rec)) {
    out->push_back(rec.m_nShownFrame);
    for (std::size_t g = 1; g < rec.m_Groups.size(); ++g) out->push_back(rec.m_Groups[g].m_nShownFrame);
  }
}

void StepAnimation(CLayerImage& rec) {
  if (rec.m_nKind == 1 || rec.m_nKind == 3) {
    if (StackReady(rec)) AdvanceSequence(rec);
  } else if (rec.m_nKind == 2 && GroupsReady(rec)) {
    StepBase(rec);
    // Each group gets the frame it would show now, so a blinking group starts or counts its wait
    // as in a draw; shown frames are not updated.
    for (std::size_t g = 1; g < rec.m_Groups.size(); ++g) AdvanceGroup(rec.m_Groups[g], GroupFrameNow(rec, g));
  }
}

std::uint32_t SceneLayerDraws() { return g_nSceneLayerDraws; }

void DrawLayerImage(CLayerImage& rec, int x, int y, VirtualScreen* destination, int state, int statesLessOne,
                    int opacity, int redirect, int effectArgument) {
  // A record whose name starts with a zero byte draws nothing; opacity is then clamped to 0..255.
  if (!destination || !rec.m_szName[0]) return;
  opacity = std::clamp(opacity, 0, 255);
  VirtualScreen* work = destination;
  // Redirect 1 moves class-0 records aimed at screen 2 onto screen 3 when it exists; the hand-over
  // at the end still tests the original destination.
  if (destination == GetVirtualScreen(2) && redirect == 1 && rec.m_nClass == 0 && GetVirtualScreen(3))
    work = GetVirtualScreen(3);
  if (work == GetVirtualScreen(2) || work == GetVirtualScreen(3)) ++g_nSceneLayerDraws;
  // Class 2 ignores the caller's opacity and takes the hook's percentage: 50 gives 127, no hook
  // gives 255.
  if (rec.m_nClass == 2) {
    const int percent = g_Hooks.windowOpacityPercent ? g_Hooks.windowOpacityPercent() : 100;
    opacity = std::clamp(percent * 255 / 100, 0, 255);
  }
  // States share the height equally: height 90 with statesLessOne 2 gives three 30-row states, and
  // rows left by an uneven split are never shown. A negative statesLessOne counts as one state.
  const int states = std::max(statesLessOne, 0) + 1;
  const int stateH = rec.m_nHeight / states;
  // A state past the stacked ones would read below the picture.
  state = std::clamp(state, 0, states - 1);
  const bool background = g_Hooks.isBackground && g_Hooks.isBackground(rec);
  switch (rec.m_nKind) {
    case -8:
      DrawIndexedImage(rec, x, y, work, state, stateH);
      break;
    case 8:
      if (rec.m_Plane.size() >= static_cast<std::size_t>(state + 1) * stateH * rec.m_nWidth)
        BlitPalettedImage(rec.m_Palette.size() >= 1024 ? rec.m_Palette.data() : nullptr,
                          rec.m_Plane.data() + static_cast<std::size_t>(state) * stateH * rec.m_nWidth, x, y,
                          rec.m_nWidth, stateH, work);
      break;
    case 24: {
      bool additive = false;
      if (background) {
        const bool covers = CoversScreen(x, y, rec.m_nWidth, stateH);
        // A background that does not cover the screen, is additive or is translucent clears the
        // working screen first; only a covering additive one is drawn additively. Example: a
        // covering background at opacity 200 clears, then blits normally.
        if (!covers || rec.m_nBlendMode == 1 || opacity < 255) ClearVirtualScreen(work, 0);
        additive = covers && rec.m_nBlendMode == 1;
      }
      const std::size_t start = static_cast<std::size_t>(state) * stateH * rec.m_nWidth;
      if (rec.m_Pixels.size() >= start + static_cast<std::size_t>(stateH) * rec.m_nWidth)
        BlitImage(rec.m_nWidth, work, x, y, rec.m_Pixels.data() + start, stateH, additive ? 1 : 0, opacity);
      break;
    }
    case 32:
      DrawImage32(rec, x, y, work, state, stateH, opacity);
      break;
    case 1:
      // Kind 1 backgrounds clear on the same terms, except that opacity plays no part.
      if (background && (!CoversScreen(x, y, rec.m_nWidth, rec.m_nHeight) || rec.m_nBlendMode == 1))
        ClearVirtualScreen(work, 0);
      DrawFrameImage(rec, x, y, work);
      break;
    case 2:
      DrawImageFrames(rec, x, y, work, opacity);
      break;
    case 3:
      DrawImageKind3(rec, x, y, work, opacity);
      break;
    default:
      break;
  }
  // The last normal sprite brings the composed scene up to layer 2 with the
  // weather and the overlay (or steps the raster effect on layer 3).
  if (destination == GetVirtualScreen(2) && g_Hooks.isLastNormalSprite && g_Hooks.isLastNormalSprite(rec)) {
    // The copy and the weather run only when no raster-effect hook is set or it returns false.
    if (!(g_Hooks.stepRasterEffect && g_Hooks.stepRasterEffect(GetVirtualScreen(3)))) {
      // Copies the whole of screen 3 into the destination, the far corner given inclusively.
      if (GetVirtualScreen(3)) CopyScreenRect(0, 0, kScreenWidth - 1, kScreenHeight - 1, 0, 0, GetVirtualScreen(3), destination);
      DrawWeatherAndOverlay(destination, effectArgument);
    }
  }
}

void DrawWeatherAndOverlay(VirtualScreen* screen, int argument) {
  if (screen && g_Hooks.drawWeatherAndOverlay) g_Hooks.drawWeatherAndOverlay(screen, argument);
}

void DrawWindowButton(CLayerImage& rec, int x, int y, int state, int statesLessOne, int destinationSelector,
                      int sourceSelector) {
  static const int kDst[3] = {1, 2, 3};
  // Selector 0..2 picks screens 1..3; any other value picks screen 0.
  VirtualScreen* dst = GetVirtualScreen(destinationSelector >= 0 && destinationSelector < 3 ? kDst[destinationSelector] : 0);
  // Source 0 picks screen 1, 2 picks 3, 3 picks 0, and any other value picks 2.
  const int srcLayer = sourceSelector == 0 ? 1 : sourceSelector == 2 ? 3 : sourceSelector == 3 ? 0 : 2;
  VirtualScreen* src = GetVirtualScreen(srcLayer);
  if (!dst) return;
  const int stateH = rec.m_nHeight / (std::max(statesLessOne, 0) + 1);
  // The button's strip is first restored from the source screen onto the destination, then the
  // hook may redraw beneath, then the button draws at full opacity with redirect 1, so a class-0
  // button aimed at screen 2 lands on screen 3.
  if (src && rec.m_nWidth > 0 && stateH > 0)
    CopyScreenRect(x, y, x + rec.m_nWidth - 1, y + stateH - 1, x, y, src, dst);
  if (g_Hooks.redrawUnderButton) g_Hooks.redrawUnderButton(dst, x, y, rec.m_nWidth, stateH);
  DrawLayerImage(rec, x, y, dst, state, statesLessOne, 255, 1, 0);
}
