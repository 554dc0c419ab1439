// Coverage rules, culling, primitive assembly, fill and shade modes, argument checks.
#include <gtest/gtest.h>

#include "platform/dx/DXErrors.hpp"
#include "platform/dx/raster/RasterFixture.hpp"

using namespace rastertest;

namespace {

// Draws small hand-placed triangles, lines and points and checks the results by counting or
// reading single pixels, so that coverage, culling, assembly and clearing are fixed to exact
// pixels. Each test but the one on vertex sizes builds its own frame and rasterizer; those that
// draw take a device state from StateFor, adjust a few states and mostly submit through DrawTL.
// Nothing here turns on deferred drawing or calls Flush, so the tests rely on pixels being in the
// frame as soon as a draw returns. The expected counts follow from pixel centres lying at whole
// coordinates.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// Format 0x1C4 is a position with RHW, two colours and one texture set, so vertices arrive already
// in screen space and skip the transforms. The whole vector is submitted, and the result code is
// passed on for callers that check it.
int DrawTL(Rasterizer& r, const DeviceState& s, Frame& f, int type, std::vector<D3DTLVERTEX> v) {
  return r.DrawPrimitive(s, f.Target(), type, 0x1C4, v.data(), static_cast<int32_t>(v.size()));
}

TEST(FillRule, SquareSplitIntoTwoTrianglesCoversFifteenAndTenPixels) {
  Frame f(8, 8);
  Rasterizer r;
  DeviceState s = StateFor(f);
  ASSERT_EQ(DrawTL(r, s, f, prim::TRIANGLELIST, {TL(0, 0, kRed), TL(5, 0, kRed), TL(0, 5, kRed)}), DD_OK);
  ASSERT_EQ(DrawTL(r, s, f, prim::TRIANGLELIST, {TL(5, 0, kGreen), TL(5, 5, kGreen), TL(0, 5, kGreen)}), DD_OK);
  // Red owns the pixels with x + y < 5, which is 5 + 4 + 3 + 2 + 1 = 15. Green gets the rest of
  // the 5 x 5 square, 1 + 2 + 3 + 4 = 10, including the diagonal x + y = 5.
  EXPECT_EQ(f.Count(kRed), 15);
  EXPECT_EQ(f.Count(kGreen), 10);
  // The shared diagonal belongs to the lower-right triangle (its left edge), nothing outside 5x5.
  EXPECT_EQ(f.At(1, 4) & 0xFFFFFF, kGreen & 0xFFFFFF);
  // Here x + y = 4, one pixel short of the diagonal, so red keeps it.
  EXPECT_EQ(f.At(0, 4) & 0xFFFFFF, kRed & 0xFFFFFF);
  EXPECT_EQ(f.Count(0), 64 - 25);
}

TEST(FillRule, SubPixelVerticesAndSharedEdgesNeitherOverlapNorLeaveGaps) {
  // A fan of thin triangles around an off-grid centre drawn additively: each pixel exactly once.
  Frame f(32, 32);
  Rasterizer r;
  DeviceState s = StateFor(f);
  // With culling off, the winding of the fan cannot affect the count.
  s.renderStates[rs::CULLMODE] = cull::NONE;
  s.renderStates[rs::ALPHABLENDENABLE] = 1;
  // ONE plus ONE adds the source to what is already there, so each channel counts how many
  // triangles touched the pixel. A pixel drawn twice would read 2.
  s.renderStates[rs::SRCBLEND] = blend::ONE;
  s.renderStates[rs::DESTBLEND] = blend::ONE;
  std::vector<D3DTLVERTEX> fan{TL(15.3f, 16.7f, 0xFF010101)};
  const int n = 23;
  for (int i = 0; i <= n; ++i) {
    // The modulo makes the last rim vertex use the same angle as the first, exactly 0. Computing
    // it from i = n could round differently and leave the closing edge slightly off.
    float a = 6.2831853f * static_cast<float>(i % n) / n;
    fan.push_back(TL(15.3f + 13.1f * std::cos(a), 16.7f + 12.6f * std::sin(a), 0xFF010101));
  }
  ASSERT_EQ(DrawTL(r, s, f, prim::TRIANGLEFAN, fan), DD_OK);
  int inside = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      int v = Channel(f.At(x, y), 0);
      EXPECT_LE(v, 1) << x << "," << y;
      inside += v;
    }
  // The 23-sided outline has an area of about 512 pixels, so 400 is a loose lower bound that also
  // rules out an empty frame passing the overlap check.
  EXPECT_GT(inside, 400);
}

TEST(Culling, DefaultCullsCounterClockwiseAndModesSelectTheFace) {
  struct Case {
    uint32_t mode;
    bool drawsClockwise, drawsCounter;
  } cases[] = {{cull::CCW, true, false}, {cull::CW, false, true}, {cull::NONE, true, true}, {0, true, true}};
  for (const Case& c : cases) {
    Frame f(8, 8);
    Rasterizer r;
    DeviceState s = StateFor(f);
    // Mode 0 is expected to act like NONE and draw both faces.
    s.renderStates[rs::CULLMODE] = c.mode;
    DrawTL(r, s, f, prim::TRIANGLELIST, {TL(0, 0, kRed), TL(8, 0, kRed), TL(0, 8, kRed)});    // clockwise on screen
    DrawTL(r, s, f, prim::TRIANGLELIST, {TL(8, 8, kBlue), TL(8, 0, kBlue), TL(0, 8, kBlue)});  // counter-clockwise
    // Red covers x + y < 8 and blue the other half of the square, so neither draw can overwrite
    // the other and the two counts are independent.
    EXPECT_EQ(f.Count(kRed) > 0, c.drawsClockwise) << "mode " << c.mode;
    EXPECT_EQ(f.Count(kBlue) > 0, c.drawsCounter) << "mode " << c.mode;
  }
}

TEST(Assembly, StripReversesOddTrianglesSoAQuadStripIsFullyFront) {
  Frame f(8, 8);
  Rasterizer r;
  DeviceState s = StateFor(f);
  // Strip order 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right: both halves drawn under CCW culling.
  DrawTL(r, s, f, prim::TRIANGLESTRIP, {TL(0, 0, kRed), TL(8, 0, kRed), TL(0, 8, kRed), TL(8, 8, kRed)});
  // The second triangle is taken as 1, 3, 2, which is clockwise. In plain order 1, 2, 3 it would
  // be counter-clockwise and culled, leaving only the 36 pixels of the first.
  EXPECT_EQ(f.Count(kRed), 64);
}

TEST(Assembly, ListsFansStripsIndexedAndPartialPrimitives) {
  // The corners run clockwise, which suits a fan directly. The strip case has to reorder them as
  // 0, 1, 3, 2 to get the zigzag a strip needs.
  const std::vector<D3DTLVERTEX> quad{TL(0, 0, kRed), TL(8, 0, kRed), TL(8, 8, kRed), TL(0, 8, kRed)};
  struct Case {
    const char* name;
    int type;
    std::vector<uint16_t> idx;  // empty: not indexed, quad vertices in order
    // One triangle over half the 8 x 8 square covers 8 + 7 + ... + 1 = 36 pixels, as it includes
    // the diagonal that is its left edge. Both halves together give 64.
    int pixels;
  } cases[] = {
      {"fan", prim::TRIANGLEFAN, {}, 64},
      {"list with a trailing partial triangle", prim::TRIANGLELIST, {0, 1, 2, 0, 2}, 36},
      {"indexed list", prim::TRIANGLELIST, {0, 1, 2, 0, 2, 3}, 64},
      {"indexed strip", prim::TRIANGLESTRIP, {0, 1, 3, 2}, 64},
      {"indexed fan", prim::TRIANGLEFAN, {0, 1, 2, 3}, 64},
      {"two indices", prim::TRIANGLELIST, {0, 1}, 0},
  };
  for (const Case& c : cases) {
    Frame f(8, 8);
    Rasterizer r;
    DeviceState s = StateFor(f);
    int hr = c.idx.empty() ? r.DrawPrimitive(s, f.Target(), c.type, 0x1C4, quad.data(), 4)
                           : r.DrawIndexedPrimitive(s, f.Target(), c.type, 0x1C4, quad.data(), 4, c.idx.data(),
                                                    static_cast<int32_t>(c.idx.size()));
    // Leftover or too few vertices are no error: five list indices draw one triangle and drop two,
    // and two indices draw nothing, yet both return DD_OK.
    EXPECT_EQ(hr, DD_OK) << c.name;
    EXPECT_EQ(f.Count(kRed), c.pixels) << c.name;
  }
}

TEST(Assembly, ZeroAreaTrianglesAreSkippedWithoutError) {
  Frame f(8, 8);
  Rasterizer r;
  DeviceState s = StateFor(f);
  // Culling is off so that the triangles are dropped for having no area, not for the way they
  // face.
  s.renderStates[rs::CULLMODE] = cull::NONE;
  EXPECT_EQ(DrawTL(r, s, f, prim::TRIANGLELIST, {TL(1, 1, kRed), TL(4, 4, kRed), TL(7, 7, kRed)}), DD_OK);
  EXPECT_EQ(DrawTL(r, s, f, prim::TRIANGLESTRIP, {TL(2, 2, kRed), TL(2, 2, kRed), TL(6, 2, kRed)}), DD_OK);
  EXPECT_EQ(f.Count(kRed), 0);
}

TEST(Arguments, BadTypeFormatCountOrIndexFailAndDrawNothing) {
  Frame f(8, 8);
  Rasterizer r;
  DeviceState s = StateFor(f);
  std::vector<D3DTLVERTEX> v{TL(0, 0, kRed), TL(8, 0, kRed), TL(0, 8, kRed)};
  // Index 3 is one past the last of three vertices. The good indices also become out of range
  // below, when the vertex count is given as 2.
  const uint16_t good[] = {0, 1, 2}, bad[] = {0, 1, 3};
  EXPECT_EQ(r.DrawPrimitive(s, f.Target(), 0, 0x1C4, v.data(), 3), DDERR_INVALIDPARAMS);
  // Primitive types run from 1 to 6, so 0 and 7 are the nearest values on each side. The 4 used
  // from here on is a triangle list.
  EXPECT_EQ(r.DrawPrimitive(s, f.Target(), 7, 0x1C4, v.data(), 3), DDERR_INVALIDPARAMS);
  EXPECT_EQ(r.DrawPrimitive(s, f.Target(), 4, 0x1C4 | 0x10000, v.data(), 3), DDERR_INVALIDPARAMS);
  EXPECT_EQ(r.DrawPrimitive(s, f.Target(), 4, 0x14, v.data(), 3), DDERR_INVALIDPARAMS);  // RHW with a normal
  EXPECT_EQ(r.DrawPrimitive(s, f.Target(), 4, 0x304, v.data(), 3), DDERR_INVALIDPARAMS);  // three texture sets
  EXPECT_EQ(r.DrawPrimitive(s, f.Target(), 4, 0x1C4, v.data(), -1), DDERR_INVALIDPARAMS);
  EXPECT_EQ(r.DrawPrimitive(s, f.Target(), 4, 0x1C4, nullptr, 3), DDERR_INVALIDPARAMS);
  EXPECT_EQ(r.DrawIndexedPrimitive(s, f.Target(), 4, 0x1C4, v.data(), 3, bad, 3), DDERR_INVALIDPARAMS);
  EXPECT_EQ(r.DrawIndexedPrimitive(s, f.Target(), 4, 0x1C4, v.data(), 2, good, 3), DDERR_INVALIDPARAMS);
  EXPECT_EQ(r.DrawIndexedPrimitive(s, f.Target(), 4, 0x1C4, v.data(), 3, nullptr, 3), DDERR_INVALIDPARAMS);
  // One check serves all the failed calls, since they share the frame and none may leave a pixel
  // behind.
  EXPECT_EQ(f.Count(kRed), 0);
  // Zero counts are no-ops.
  EXPECT_EQ(r.DrawPrimitive(s, f.Target(), 4, 0x1C4, v.data(), 0), DD_OK);
  EXPECT_EQ(r.DrawIndexedPrimitive(s, f.Target(), 4, 0x1C4, v.data(), 3, good, 0), DD_OK);
  EXPECT_EQ(r.DrawIndexedPrimitive(s, f.Target(), 4, 0x1C4, v.data(), 3, good, 3), DD_OK);
  // The same vertices draw their 36 pixels once the arguments are right, so the failures above
  // come from the altered argument, and they leave the rasterizer usable.
  EXPECT_EQ(f.Count(kRed), 36);
}

TEST(Arguments, VertexSizesFollowTheFormatBits) {
  // Position 12, normal 12 and one texture set 8.
  EXPECT_EQ(Rasterizer::VertexSize(0x112), 32);
  // Position 12, a reserved word 4, two colours 8 and one texture set 8.
  EXPECT_EQ(Rasterizer::VertexSize(0x1E2), 32);
  EXPECT_EQ(Rasterizer::VertexSize(0x1C4), 32);
  EXPECT_EQ(Rasterizer::VertexSize(0x002), 12);
  EXPECT_EQ(Rasterizer::VertexSize(0x252), 12 + 12 + 4 + 16);
  // Position with RHW 16 and two colours 8, with no texture set.
  EXPECT_EQ(Rasterizer::VertexSize(0x0C4), 24);
  // A size of 0 marks a format that cannot be drawn.
  EXPECT_EQ(Rasterizer::VertexSize(0x006), 0);  // blend weights are not supported
  EXPECT_EQ(Rasterizer::VertexSize(0x300), 0);  // no position
}

TEST(FillMode, WireframeDrawsEdgesAndPointDrawsVertices) {
  Frame f(16, 16);
  Rasterizer r;
  DeviceState s = StateFor(f);
  s.renderStates[rs::FILLMODE] = fill::WIREFRAME;
  DrawTL(r, s, f, prim::TRIANGLELIST, {TL(2, 2, kRed), TL(13, 2, kRed), TL(2, 13, kRed)});
  EXPECT_EQ(f.At(7, 2) & 0xFFFFFF, kRed & 0xFFFFFF);   // top edge
  EXPECT_EQ(f.At(2, 7) & 0xFFFFFF, kRed & 0xFFFFFF);   // left edge
  EXPECT_EQ(f.At(5, 5) & 0xFFFFFF, 0u);                // interior empty
  const int edges = f.Count(kRed);
  // Each edge spans 12 pixels, from 2 to 13, and the three corners are shared, so 3 * 12 - 3 = 33.
  // The bounds allow three either way.
  EXPECT_GE(edges, 30);
  EXPECT_LE(edges, 36);

  Frame g(16, 16);
  // The state made for f is reused, as the target is passed with each draw and g has the same
  // size.
  s.renderStates[rs::FILLMODE] = fill::POINT;
  DrawTL(r, s, g, prim::TRIANGLELIST, {TL(2, 2, kRed), TL(13, 2, kRed), TL(2, 13, kRed)});
  EXPECT_EQ(g.Count(kRed), 3);
  EXPECT_EQ(g.At(13, 2) & 0xFFFFFF, kRed & 0xFFFFFF);
}

TEST(Primitives, PointsAndLinesLandOnPixelCentres) {
  Frame f(16, 16);
  Rasterizer r;
  DeviceState s = StateFor(f);
  DrawTL(r, s, f, prim::POINTLIST, {TL(3.4f, 4.6f, kRed), TL(10, 10, kBlue)});
  // Points go to the nearest pixel centre: 3.4 rounds down to 3 and 4.6 up to 5.
  EXPECT_EQ(f.At(3, 5) & 0xFFFFFF, kRed & 0xFFFFFF);
  EXPECT_EQ(f.At(10, 10) & 0xFFFFFF, kBlue & 0xFFFFFF);
  EXPECT_EQ(f.Count(kRed) + f.Count(kBlue), 2);

  Frame g(16, 16);
  DrawTL(r, s, g, prim::LINESTRIP, {TL(1, 1, kGreen), TL(12, 1, kGreen), TL(12, 9, kGreen)});
  for (int x = 1; x <= 12; ++x) EXPECT_EQ(g.At(x, 1) & 0xFFFFFF, kGreen & 0xFFFFFF) << x;
  for (int y = 1; y <= 9; ++y) EXPECT_EQ(g.At(12, y) & 0xFFFFFF, kGreen & 0xFFFFFF) << y;
  // The corner at (12, 1) belongs to both segments but is one pixel, so the vertical part adds
  // only rows 2 to 9.
  EXPECT_EQ(g.Count(kGreen), 12 + 8);

  // Without the last pixel the line stops one short of its end.
  Frame h(16, 16);
  s.renderStates[rs::LASTPIXEL] = 0;
  DrawTL(r, s, h, prim::LINELIST, {TL(1, 3, kGreen), TL(9, 3, kGreen)});
  // Columns 1 to 8 are drawn and the end at 9 is left out.
  EXPECT_EQ(h.Count(kGreen), 8);
  EXPECT_EQ(h.At(9, 3) & 0xFFFFFF, 0u);
}

TEST(ShadeMode, FlatUsesTheFirstVertexAndGouraudInterpolates) {
  for (uint32_t mode : {shade::FLAT, shade::GOURAUD}) {
    Frame f(16, 16);
    Rasterizer r;
    DeviceState s = StateFor(f);
    s.renderStates[rs::SHADEMODE] = mode;
    DrawTL(r, s, f, prim::TRIANGLESTRIP,
           {TL(0, 0, 0xFFFF0000), TL(16, 0, 0xFF00FF00), TL(0, 16, 0xFF0000FF), TL(16, 16, 0xFFFFFFFF)});
    if (mode == shade::FLAT) {
      EXPECT_EQ(f.At(2, 2) & 0xFFFFFF, 0xFF0000u);    // first triangle: vertex 0
      EXPECT_EQ(f.At(14, 14) & 0xFFFFFF, 0x00FF00u);  // second triangle (1, 3, 2): vertex 1
    } else {
      // Halfway along the top edge between red and green.
      uint32_t c = f.At(8, 0);
      // At x = 8 of 16, red has fallen from 255 to about 128 while green has risen to the same
      // value. The tolerance covers rounding and the exact sampling position.
      EXPECT_NEAR(Channel(c, 16), 128, 12);
      EXPECT_NEAR(Channel(c, 8), 128, 12);
    }
  }
}

TEST(Targets, SixteenBitTargetsReceivePackedColours) {
  for (auto fmt : {win::PixelFormat::RGB565, win::PixelFormat::ARGB1555, win::PixelFormat::ARGB8888}) {
    Frame f(4, 4, fmt);
    Rasterizer r;
    DeviceState s = StateFor(f);
    DrawTL(r, s, f, prim::TRIANGLESTRIP,
           {TL(0, 0, 0xFF8040C0), TL(4, 0, 0xFF8040C0), TL(0, 4, 0xFF8040C0), TL(4, 4, 0xFF8040C0)});
    // The raw stored value is compared, so the packing itself must agree with win::FromARGB.
    EXPECT_EQ(f.ColorView().Raw(1, 1), win::FromARGB(fmt, 0xFF8040C0)) << static_cast<int>(fmt);
  }
}

TEST(Targets, UnsupportedTargetFormatIsRefused) {
  Frame f(4, 4, win::PixelFormat::BGR24);
  Rasterizer r;
  DeviceState s = StateFor(f);
  std::vector<D3DTLVERTEX> v{TL(0, 0, kRed), TL(4, 0, kRed), TL(0, 4, kRed)};
  // Only drawing refuses this format: the last Clear test fills a BGR24 target successfully.
  EXPECT_EQ(r.DrawPrimitive(s, f.Target(), 4, 0x1C4, v.data(), 3), DDERR_INVALIDPIXELFORMAT);
}

TEST(Viewport, DrawsStayInsideTheViewportAndTarget) {
  Frame f(16, 16);
  Rasterizer r;
  DeviceState s = StateFor(f);
  s.viewport = D3DVIEWPORT7{4, 4, 8, 8, 0, 1};
  DrawTL(r, s, f, prim::TRIANGLESTRIP,
         {TL(-100, -100, kWhite), TL(100, -100, kWhite), TL(-100, 100, kWhite), TL(100, 100, kWhite)});
  // The quad reaches far beyond the target on every side, so the viewport alone limits it to
  // columns and rows 4 to 11, which is 8 * 8 pixels.
  EXPECT_EQ(f.Count(kWhite), 64);
  EXPECT_EQ(f.At(3, 3) & 0xFFFFFF, 0u);
  EXPECT_EQ(f.At(4, 4) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(f.At(11, 11) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(f.At(12, 12) & 0xFFFFFF, 0u);
}

TEST(Clear, FillsRectanglesOfColourAndDepthInsideTheViewport) {
  Frame f(8, 8, win::PixelFormat::RGB565, win::PixelFormat::Z16);
  Rasterizer r;
  D3DVIEWPORT7 vp{0, 0, 6, 6, 0, 1};
  D3DRECT rect{2, 2, 10, 10};
  // Flags 3 clear colour and depth together. The rectangle's right and bottom are exclusive and it
  // is cut to the viewport, so columns and rows 2 to 5 are filled.
  EXPECT_EQ(r.Clear(f.Target(), vp, 1, &rect, 3, 0xFF00FF00, 0.5f), DD_OK);
  EXPECT_EQ(f.At(2, 2) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(f.At(5, 5) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(f.At(6, 6) & 0xFFFFFF, 0u);  // outside the viewport
  EXPECT_EQ(f.At(1, 1) & 0xFFFFFF, 0u);
  // 0.5 * 65535 = 32767.5, stored rounded up.
  EXPECT_EQ(f.RawDepth(3, 3), 32768u);
  EXPECT_EQ(f.RawDepth(1, 1), 0u);
  // No rectangles: the whole viewport.
  EXPECT_EQ(r.Clear(f.Target(), vp, 0, nullptr, 2, 0, 1.0f), DD_OK);
  EXPECT_EQ(f.RawDepth(0, 0), 65535u);
  EXPECT_EQ(f.RawDepth(6, 6), 0u);
  // A rectangle count without an array is an error, unlike a count of zero with none.
  EXPECT_EQ(r.Clear(f.Target(), vp, 2, nullptr, 1, 0, 1.0f), DDERR_INVALIDPARAMS);
}

TEST(Clear, RowsOfAnyWidthStopAtTheRectangleAndKeepTheStencil) {
  struct Case {
    win::PixelFormat color, depth;
    uint32_t z;  // 0.25 as stored
  };
  // Each depth is a quarter of the format's largest value, rounded: 65535 / 4 = 16383.75 gives
  // 16384, and the 24-bit and 32-bit values follow the same way.
  const Case cases[] = {{win::PixelFormat::RGB565, win::PixelFormat::Z16, 16384u},
                        {win::PixelFormat::XRGB8888, win::PixelFormat::Z24S8, 4194304u},
                        {win::PixelFormat::BGR24, win::PixelFormat::Z32, 1073741824u}};
  for (const Case& c : cases)
    for (int x0 : {0, 3})
      for (int w : {1, 3, 4, 5, 8, 13, 17}) {
        SCOPED_TRACE(testing::Message() << "format " << int(c.color) << " x0 " << x0 << " width " << w);
        Frame f(24, 6, c.color, c.depth);
        // Nonzero fill patterns make a stray write visible, and the copy taken below supplies the
        // expected values for everything outside the rectangle.
        std::fill(f.color.begin(), f.color.end(), 0xAB);
        std::fill(f.depth.begin(), f.depth.end(), 0x5A);
        const Frame before = f;
        Rasterizer r;
        // The right edge reaches at most 3 + 17 = 20 of 24 columns, so there are always untouched
        // pixels after it to catch a row that runs too far. Rows 1 to 3 are filled.
        D3DRECT rect{x0, 1, x0 + w, 4};
        ASSERT_EQ(r.Clear(f.Target(), D3DVIEWPORT7{0, 0, 24, 6, 0, 1}, 1, &rect, 3, 0xFF3366CC, 0.25f), DD_OK);
        const uint32_t zq = c.z;
        for (int y = 0; y < 6; ++y)
          for (int x = 0; x < 24; ++x) {
            const bool in = x >= x0 && x < x0 + w && y >= 1 && y < 4;
            const uint32_t oldZ = before.RawDepth(x, y);
            EXPECT_EQ(f.ColorView().Raw(x, y), in ? win::FromARGB(c.color, 0xFF3366CC) : before.ColorView().Raw(x, y))
                << x << "," << y;
            // Z24S8 keeps depth in the upper 24 bits and stencil in the low 8. Flags 3 leave out
            // the stencil, so its old 0x5A must survive, giving 0x4000005A inside the rectangle.
            const uint32_t wantZ = !in ? oldZ : c.depth == win::PixelFormat::Z24S8 ? (zq << 8) | (oldZ & 0xFF) : zq;
            EXPECT_EQ(f.RawDepth(x, y), wantZ) << x << "," << y;
          }
      }
}

}  // namespace
