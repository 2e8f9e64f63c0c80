#include "scene/scene_draw_hooks.h"

#include <algorithm>

#include "engine/settings_record.h"
#include "graphics/blit.h"
#include "graphics/layer_draw.h"
#include "graphics/transition.h"
#include "graphics/weather.h"
#include "scene/object_tables.h"
#include "scene/pending.h"
#include "scene/presentation.h"
#include "scene/render_tick.h"

namespace {

bool IsBackground(const CLayerImage& rec) {
  CObjectTables* t = GetObjectTables();
  return t && t->SpriteAt(0) == &rec;
}

bool IsLastNormalSprite(const CLayerImage& rec) {
  CObjectTables* t = GetObjectTables();
  if (!t) return false;
  for (std::int32_t i = t->SpriteCount() - 1; i >= 0; --i) {
    const CLayerImage* s = t->SpriteAt(i);
    if (s && s->m_szName[0] && s->m_nClass == 0) return s == &rec;
  }
  return false;
}

int WindowOpacityPercent() {
  const ScenePresentation& p = Presentation();
  if (p.m_pSettings) return p.m_pSettings->m_nWindowOpacity;
  const CObjectTables* t = GetObjectTables();
  return t ? t->m_nWindowOpacity : 100;
}

// During the backlog view the history window lies under its arrows;
// otherwise the current window's picture does.
void RedrawUnderButton(VirtualScreen* destination, int x, int y, int width, int height) {
  if (!destination || width <= 0 || height <= 0) return;
  CObjectTables* t = GetObjectTables();
  if (BacklogOpen()) {
    if (!t) return;
    const CTextWindow& h = t->m_History;
    const CLayerImage& pic = h.m_Frame;
    if (pic.m_nWidth <= 0 || pic.m_nHeight <= 0 ||
        pic.m_Pixels.size() < static_cast<std::size_t>(pic.m_nWidth) * pic.m_nHeight)
      return;
    const int px = h.m_nX + h.m_nFrameX, py = h.m_nY + h.m_nFrameY;
    const int x0 = std::max(x, px), y0 = std::max(y, py);
    const int x1 = std::min(x + width, px + pic.m_nWidth), y1 = std::min(y + height, py + pic.m_nHeight);
    if (x1 <= x0 || y1 <= y0) return;
    CBuffer dst, src;
    SetupDibHeader(dst, kScreenWidth, 32, kScreenHeight, destination->m_Surface.m_pcPix);
    SetupDibHeader(src, pic.m_nWidth, 32, pic.m_nHeight, const_cast<std::uint32_t*>(pic.m_Pixels.data()));
    AlphaBlitRect(dst, src, x0, y0, x1 - x0, y1 - y0, x0 - px, y0 - py);
    return;
  }
  CTextWindow* w = t ? t->CurrentWindow() : nullptr;
  if (w && w->m_nState == kWindowShown) DrawWindowRegion(destination, x, y, width, height);
}

bool WeatherOrOverlayActive() {
  const CWeather* w = GetWeather();
  const COverlay* o = GetOverlay();
  return (w && w->m_nState != kLayerOff) || (o && o->m_nState != kLayerOff);
}

// The one rule of the layers that move on once a render tick (the weather
// and overlay, the `raster` wave): each render tick makes a layer's step
// due, and the first drawing of the layer that asks for a step takes it;
// every other drawing (a rebuild of the scene, a second drawing in the same
// tick) shows the layer where it stands. A step outlives its tick until a
// drawing takes it, so that a tick whose drawing does not run the layer (a
// cut shows the scene a command composed) leaves its step to the next
// drawing; a later tick does not add a second.
class CTickStep {
 public:
  void Grant() { m_bDue = true; }
  // 1 when a step was due (it is taken now), else 0.
  int Take() {
    const bool due = m_bDue;
    m_bDue = false;
    return due ? 1 : 0;
  }

 private:
  bool m_bDue = false;
};

CTickStep g_WeatherStep, g_RasterStep;

// One step of the `raster` effect from layer 3 into layer 2. Its word: 1 a
// start was asked for (the step starts it and keeps it running as 2), 3 a
// stop was asked for (the step calms it down and ends it at 0). The wave
// moves on only for a step due: a rebuild of the scene between ticks draws
// it where it stands.
bool StepRasterEffect(VirtualScreen* layer3) {
  ScenePresentation& p = Presentation();
  if (!p.m_bRasterOn || !layer3) return false;
  const int tick = g_RasterStep.Take();
  const int phase = p.m_bRasterOn == 1 ? 0 : p.m_bRasterOn == 3 ? 2 : 1;
  if (p.m_bRasterOn == 1) p.m_bRasterOn = 2;
  CBuffer view;
  SetupDibHeader(view, kScreenWidth, 32, kScreenHeight, layer3->m_Surface.m_pcPix, layer3->m_Surface.m_pMmx);
  const int done =
      p.m_nRasterKind == 0 ? transition::RippleRows(view, phase, tick) : transition::WaveBands(view, phase, tick);
  if (done == 1) {
    p.m_bRasterOn = 0;
    // The bands' finishing call still draws them: with the effect over and
    // nothing to recompose afterwards, they would stay frozen on the screen.
    // What stays is the scene as it stands (the ripple ends unmoved anyway).
    CopyScreenRect(0, 0, kScreenWidth - 1, kScreenHeight - 1, 0, 0, layer3, GetVirtualScreen(2));
  }
  return true;
}

// A drawing with argument 1 asks for the weather and overlay's step.
void DrawLayersOfTheTick(VirtualScreen* screen, int tick) {
  TickWeatherLayers(screen, tick == 1 ? g_WeatherStep.Take() : 0);
}

void OverlayOff() {
  if (COverlay* o = GetOverlay()) o->m_nState = kLayerOff;
}

}  // namespace

void InstallSceneDrawHooks() {
  LayerDrawHooks hooks = GetLayerDrawHooks();
  hooks.isBackground = &IsBackground;
  hooks.isLastNormalSprite = &IsLastNormalSprite;
  hooks.windowOpacityPercent = &WindowOpacityPercent;
  hooks.redrawUnderButton = &RedrawUnderButton;
  hooks.drawWeatherAndOverlay = &DrawLayersOfTheTick;
  hooks.stepRasterEffect = &StepRasterEffect;
  SetLayerDrawHooks(hooks);
  Presentation().m_pfnWeatherOrOverlayActive = &WeatherOrOverlayActive;
  Presentation().m_pfnOverlayOff = &OverlayOff;
}

void BeginLayerTick() {
  g_WeatherStep.Grant();
  g_RasterStep.Grant();
}
