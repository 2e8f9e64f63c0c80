// Scaling, box shrinks, zoom, rotation, depth conversions, 8-bit table
// blends, colour tones and the value sort.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/blend_table.h"
#include "graphics/blit.h"
#include "graphics/pixel_kernels.h"

namespace {
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Mixes blue, green and red of s into d by weight a through pixk::Mix, one byte lane at a time;
// d's top byte passes through, so the destination keeps its alpha.
inline std::uint32_t MixRgbKeepA(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
  std::uint32_t out = d & 0xFF000000u;
  for (int sh = 0; sh < 24; sh += 8) out |= pixk::Mix((d >> sh) & 0xFF, (s >> sh) & 0xFF, a) << sh;
  return out;
}
}  // namespace

namespace {
// Maps destination index i of n to a source offset as 0.5 + m * i / n in single precision,
// truncated. Example: n = 4, m = 8 gives 0, 2, 4, 6; n = 4, m = 2 gives 0, 1, 1, 1, the last being
// 2 before the clamp.
int ScaleEntry(int i, int n, int m) {
  const int e = static_cast<int>(0.5f + static_cast<float>(m) * static_cast<float>(i) / static_cast<float>(n));
  // Enlarging two times or more rounds the last entries up to m: that is
  // one past the span, so such entries take the span's last element.
  return Clamp(e, 0, m - 1);
}
// Entries i0..i1-1 of a table of n over a span of m (indices, not scaled).
std::vector<long long> ScaleRange(int i0, int i1, int n, int m, long long s0) {
  // Entries are long long so a large s0 plus an offset cannot overflow int; an empty or reversed
  // range yields an empty table.
  std::vector<long long> t(i1 > i0 ? static_cast<std::size_t>(i1 - i0) : 0);
  for (int i = i0; i < i1; ++i) t[i - i0] = s0 + ScaleEntry(i, n, m);
  return t;
}
}  // namespace

std::vector<int> MakeScaleTable(int n, int m, int s0, int scale) {
  // The table always has n entries (none for n <= 0); with m <= 0 they are left at 0.
  std::vector<int> table(n > 0 ? static_cast<std::size_t>(n) : 0);
  if (n <= 0 || m <= 0) return table;
  // scale multiplies the whole index, so a stride turns row numbers into offsets. Example: n = 3,
  // m = 6, s0 = 2, scale 4 gives 8, 16, 24.
  for (int i = 0; i < n; ++i) table[i] = (s0 + ScaleEntry(i, n, m)) * scale;
  return table;
}

void StretchBlt32(int dy, CBuffer& dst, int dx, int w, int h, const CBuffer& src, int sx, int sy, int sw, int sh,
                  int alphaFlag) {
  // Any empty buffer or nonpositive size on either side draws nothing.
  if (dst.Empty() || src.Empty() || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  // Only the visible part of the destination gets table entries.
  const long long i0 = std::max(0LL, -static_cast<long long>(dx)),
                  i1 = std::min(static_cast<long long>(w), static_cast<long long>(dst.Width()) - dx);
  const long long j0 = std::max(0LL, -static_cast<long long>(dy)),
                  j1 = std::min(static_cast<long long>(h), static_cast<long long>(dst.Height()) - dy);
  if (i1 <= i0 || j1 <= j0) return;
  // Tables cover only the visible indices but use each index's place in the full w x h mapping, so
  // a clipped draw picks the same source pixels as an unclipped one.
  const auto cols = ScaleRange(static_cast<int>(i0), static_cast<int>(i1), w, sw, sx);
  const auto rows = ScaleRange(static_cast<int>(j0), static_cast<int>(j1), h, sh, sy);
  for (int j = static_cast<int>(j0); j < j1; ++j) {
    const long long v = rows[j - j0];
    // The source start is not clipped; rows and columns that map outside the source are skipped,
    // leaving those destination pixels as they were.
    if (v < 0 || v >= src.Height()) continue;
    const std::uint32_t* s = src.Row32(static_cast<int>(v));
    std::uint32_t* d = dst.Row32(static_cast<int>(dy + j));
    for (int i = static_cast<int>(i0); i < i1; ++i) {
      const long long u = cols[i - i0];
      if (u < 0 || u >= src.Width()) continue;
      const std::uint32_t p = s[u];
      std::uint32_t& o = d[dx + i];
      // With alphaFlag the pixel is mixed in by its own alpha; without it, its colour bytes
      // replace the destination's. Either way the destination alpha byte is kept.
      o = alphaFlag ? MixRgbKeepA(o, p, p >> 24) : (o & 0xFF000000u) | (p & 0x00FFFFFFu);
    }
  }
}

namespace {
// Clips a box shrink by `f`: destination w x h at (dx, dy) from f*w x f*h at
// (sx, sy).
bool ClipShrink(const CBuffer& dst, const CBuffer& src, int f, int& dx, int& dy, int& w, int& h, int& sx, int& sy) {
  if (dst.Empty() || src.Empty() || w <= 0 || h <= 0) return false;
  // In 64 bits: far-off positions must not overflow on the way.
  auto axis = [f](int& d0, int& s0, int& n0, long long dstN, long long srcN) {
    long long d = d0, s = s0, n = n0;
    // A negative destination start moves the source start by f pixels per dropped destination
    // pixel.
    if (d < 0) { s -= d * f; n += d; d = 0; }
    if (s < 0) {
      // A negative source start drops whole destination pixels, rounding up so the source lands at
      // 0 or just past it. Example: f = 2, s = -3 gives k = 2, s = 1, one pixel later in the
      // destination.
      const long long k = (-s + f - 1) / f;
      d += k; s += k * f; n -= k;
    }
    // The count is also held to the whole blocks left in the source: 9 source pixels from s = 1 at
    // f = 2 allow 4.
    n = std::min({n, dstN - d, (srcN - s) / f});
    if (n <= 0) return false;
    d0 = static_cast<int>(d);
    s0 = static_cast<int>(s);
    n0 = static_cast<int>(n);
    return true;
  };
  // The vertical axis is clipped only when the horizontal one leaves something.
  return axis(dx, sx, w, dst.Width(), src.Width()) && axis(dy, sy, h, dst.Height(), src.Height());
}
}  // namespace

void ShrinkBlt2x(CBuffer& dst, const CBuffer& src, int dx, int dy, int w, int h, int sx, int sy) {
  if (!ClipShrink(dst, src, 2, dx, dy, w, h, sx, sy)) return;
  const auto& k = pixk::Kernels(dst.SimdAllowed());
  for (int j = 0; j < h; ++j)
    k.shrink2(dst.Pixel32(dx, dy + j), src.Pixel32(sx, sy + 2 * j), src.Pixel32(sx, sy + 2 * j + 1), w);
}

void ShrinkBlt4x(CBuffer& dst, const CBuffer& src, int dx, int dy, int w, int h, int sx, int sy) {
  if (!ClipShrink(dst, src, 4, dx, dy, w, h, sx, sy)) return;
  const auto& k = pixk::Kernels(dst.SimdAllowed());
  for (int j = 0; j < h; ++j) {
    const std::uint32_t* rows[4];
    // Destination row j averages source rows sy + 4j to sy + 4j + 3, starting at column sx.
    for (int r = 0; r < 4; ++r) rows[r] = src.Pixel32(sx, sy + 4 * j + r);
    k.shrink4(dst.Pixel32(dx, dy + j), rows, w);
  }
}

void ScaleBlt32(CBuffer& dst, int dx, int dy, int w, int h, const CBuffer& src, int sx, int sy, int sw, int sh,
                int allowBoxShrink) {
  // Box shrinking runs only on request and for an exact 2 or 4 ratio on both axes; any other size,
  // such as 2 across and 4 down, uses nearest-neighbour scaling, which copies colour bytes and
  // keeps the destination alpha.
  if (allowBoxShrink == 1 && w > 0 && h > 0) {
    if (sw == 2 * w && sh == 2 * h) return ShrinkBlt2x(dst, src, dx, dy, w, h, sx, sy);
    if (sw == 4 * w && sh == 4 * h) return ShrinkBlt4x(dst, src, dx, dy, w, h, sx, sy);
  }
  StretchBlt32(dy, dst, dx, w, h, src, sx, sy, sw, sh, 0);
}

void ZoomCenter(const CBuffer& src, CBuffer& dst, float factor, int* outRect, int drawFlag) {
  const int W = src.Width(), H = src.Height();
  int sw = W, sh = H, dw = W, dh = H;
  // Above 1 a smaller source window is magnified onto the full area; below 1 the full source is
  // drawn into a smaller area. Example: W = 1024, factor 2 gives sw = 512, sx = 256, dx = 0.
  if (factor > 1.0f) {
    sw = static_cast<int>(static_cast<float>(W) / factor);
    sh = static_cast<int>(static_cast<float>(H) / factor);
  } else if (factor < 1.0f) {
    dw = static_cast<int>(factor * static_cast<float>(W));
    dh = static_cast<int>(factor * static_cast<float>(H));
  }
  const int dx = 512 - dw / 2, dy = 300 - dh / 2, sx = 512 - sw / 2, sy = 300 - sh / 2;
  // The rectangle is reported only for factors below 1 and a non-null pointer, and also when
  // drawFlag does not ask for drawing.
  if (factor < 1.0f && outRect) {
    outRect[0] = dx;
    outRect[1] = dy;
    outRect[2] = dw;
    outRect[3] = dh;
  }
  // A zero factor returns after reporting its empty rectangle.
  if (drawFlag != 1 || factor == 0.0f) return;
  // At exactly 1 the sizes and starts match, so a plain W x H copy is enough.
  if (factor == 1.0f)
    CopyPixelRect(dst, src, dx, dy, W, H, sx, sy);
  else
    ScaleBlt32(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, 0);
}

void StretchCopy8(std::uint8_t* dst, int w, int h, const std::uint8_t* src, int sw, int sh, int srcStride) {
  if (!dst || !src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || srcStride < sw) return;
  const std::vector<int> cols = MakeScaleTable(w, sw, 0, 1);
  const std::vector<int> rows = MakeScaleTable(h, sh, 0, 1);
  for (int j = 0; j < h; ++j) {
    // Source rows are taken from the bottom: destination row 0 reads source row sh - 1 - rows[0].
    // The destination is packed at w bytes per row while the source advances by srcStride.
    const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(sh - 1 - rows[j]) * srcStride;
    std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(j) * w;
    for (int i = 0; i < w; ++i) d[i] = s[cols[i]];
  }
}

void RotateBlt32(CBuffer& dst, int x, int y, const CBuffer& src, int w, int h, int cx, int cy, float angleDegrees,
                 int blend) {
  if (dst.Empty() || src.Empty()) return;
  const double rad = static_cast<double>(angleDegrees) * 3.14159265358979323846 / 180.0;
  // Sine and cosine in fixed point with 128 as one, truncated; at 0 degrees C = 128 and S = 0, so
  // u = j and v = i and the picture comes out unrotated.
  const int S = static_cast<int>(128.0 * std::sin(rad)), C = static_cast<int>(128.0 * std::cos(rad));
  // Visits at most w x h destination pixels from (x, y), capped by the destination size; pixels
  // outside it are skipped one at a time.
  const int rows = std::min(h, dst.Height()), cols = std::min(w, dst.Width());
  // 64-bit positions: a far-off centre or origin must not overflow.
  const long long X = x, Y = y, CX = cx, CY = cy;
  for (int i = 0; i < rows; ++i) {
    if (Y + i < 0 || Y + i >= dst.Height()) continue;
    std::uint32_t* d = dst.Row32(static_cast<int>(Y + i));
    for (int j = 0; j < cols; ++j) {
      if (X + j < 0 || X + j >= dst.Width()) continue;
      // The offset of (j, i) from (cx, cy) is rotated and added back to (cx, cy); j and i count
      // from the rectangle's corner in the destination and the result is read straight as source
      // coordinates. A source outside the image leaves the pixel unchanged.
      const long long u = CX + (((j - CX) * C + (i - CY) * S) >> 7);
      const long long v = CY + (((i - CY) * C - (j - CX) * S) >> 7);
      if (u < 0 || v < 0 || u >= src.Width() || v >= src.Height()) continue;
      const std::uint32_t p = src.Row32(static_cast<int>(v))[u];
      std::uint32_t& o = d[X + j];
      // Blend 1 mixes by the source alpha; any other value copies the colour bytes and keeps the
      // destination alpha.
      o = blend == 1 ? MixRgbKeepA(o, p, p >> 24) : (o & 0xFF000000u) | (p & 0x00FFFFFFu);
    }
  }
}

void LutBlend8(const std::uint8_t* planeA, const std::uint8_t* planeB, std::uint8_t* out, int width, int rows,
               int remA, int remB, int remOut, const BlendTables& tables, int a, bool simd) {
  if (!planeA || !planeB || !out || width <= 0 || rows <= 0) return;
  a = Clamp(a, 0, 255);
  // The slice for a is read only by the plain loop below.
  const auto& slice = tables.T[a];
  const auto& k = pixk::Kernels(simd);
  // The table loop runs only when Kernels hands back the plain set; any other set does each whole
  // row in its lutBlend.
  const bool useKernel = &k != &pixk::PlainKernels();
  for (int r = 0; r < rows; ++r) {
    if (useKernel) {
      k.lutBlend(out, planeA, planeB, width, a);
    } else {
      // Equal inputs give B without a table read.
      for (int i = 0; i < width; ++i) out[i] = planeA[i] == planeB[i] ? planeB[i] : slice[planeA[i]][planeB[i]];
    }
    // Each plane advances by its own remainder, so the three may have different padding.
    planeA += width + remA;
    planeB += width + remB;
    out += width + remOut;
  }
}

void ApplyTone(std::uint32_t* pixels, std::size_t count, int tone, bool simd) {
  if (!pixels) return;
  const auto& k = pixk::Kernels(simd);
  while (count > 0) {
    // Chunks of at most 1 << 20 pixels keep the count handed to the int-taking kernel in range
    // however large count is.
    const int n = static_cast<int>(std::min<std::size_t>(count, 1 << 20));
    k.tone(pixels, n, tone);
    pixels += n;
    count -= static_cast<std::size_t>(n);
  }
}

void ApplyTone(CBuffer& buffer, int tone) {
  // Only 32-bit buffers are toned, one row at a time, with the buffer's own SIMD flag.
  if (buffer.Empty() || buffer.m_nBpp != 4) return;
  for (int y = 0; y < buffer.Height(); ++y) ApplyTone(buffer.Row32(y), buffer.Width(), tone, buffer.SimdAllowed());
}

int PartitionValues(std::uint32_t* values, int first, int last, std::uint32_t pivot) {
  // The left scan stops at the first value not below pivot, the right scan at the first value
  // below it; when they cross l is returned, leaving values[first..l-1] below pivot and
  // values[l..last] at or above it.
  int l = first, r = last;
  for (;;) {
    while (values[l] < pivot) ++l;
    while (values[r] >= pivot) --r;
    if (l > r) return l;
    std::swap(values[l], values[r]);
  }
}

void SortValues(std::uint32_t* values, int first, int last) {
  while (first < last) {
    // k finds the first value after values[first] that differs; when none does, the range is
    // already sorted.
    int k = first + 1;
    while (k <= last && values[k] == values[first]) ++k;
    if (k > last) return;  // all equal
    // The pivot is the larger of two unequal values, so one value lies below it and one equals it;
    // both scans stop inside the range and both parts shrink. Example: 3, 3, 5, 1 becomes 3, 3, 1,
    // 5 with split point 3.
    const std::uint32_t pivot = std::max(values[first], values[k]);
    const int mid = PartitionValues(values, first, last, pivot);
    // The lower part is sorted by recursion and the upper one by the loop.
    SortValues(values, first, mid - 1);
    first = mid;
  }
}
