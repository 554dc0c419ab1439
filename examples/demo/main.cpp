// A small host that exercises what the engine offers so far and prints the results.
#include <cstdio>

#include "korva.hpp"

using namespace korva;

// The row is the first index of at() and the column the second, so each printed line is one matrix
// row.
static void PrintMatrix(const char* name, const dx::D3DMATRIX& m) {
  std::printf("%s\n", name);
  for (int r = 0; r < 4; ++r)
    std::printf("  %10.6f %10.6f %10.6f %10.6f\n", m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3));
}

int main() {
  auto dx7 = rt::New<dx::DirectX7>();
  dx::D3DMATRIX proj, view, rot;
  // The angle is in radians: pi / 3 is 60 degrees. The heading printed below is fixed text, so
  // change it together with these arguments.
  dx7->ProjectionMatrix(proj, 1.0f, 10000.0f, 3.14159265f / 3.0f);
  PrintMatrix("ProjectionMatrix(1, 10000, pi/3)", proj);
  dx7->ViewMatrix(view, {0, 50, -100}, {0, 0, 150}, {0, 1, 0}, 0.0f);
  PrintMatrix("ViewMatrix(eye (0,50,-100), at (0,0,150))", view);
  dx::D3DMATRIX id;
  GLOB::Mat4Identity(id);
  rot = GLOB::Mat4RotateDeg(id, 90.0f, 0.0f, 0.0f);
  PrintMatrix("GLOB.Mat4RotateDeg(identity, 90, 0, 0)", rot);
  // Both variables are passed to the call and printed afterwards, so the line shows what the call
  // left in them.
  int32_t w = 100, h = 300;
  GLOB::RoundUpPow2(w, h);
  std::printf("GLOB.RoundUpPow2(100, 300) = %d, %d\n", w, h);
  std::printf("CreateColorRGBA(0.01, 0.01, 0.01, 0.1) = &H%s\n",
              rt::Hex(dx7->CreateColorRGBA(0.01f, 0.01f, 0.01f, 0.1f)).c_str());
  auto lv = GLOB::MakeLitVertex(1.0f, 2.0f, 3.0f, 255.5, 0.5f, 0.25f);
  // The half in 255.5 makes the conversion to a whole number visible: truncation would print 255,
  // rounding half to even 256.
  std::printf("GLOB.MakeLitVertex colour 255.5 -> %d / %d\n", lv.color, lv.specular);
  std::printf("Rnd sequence:");
  for (int i = 0; i < 3; ++i) std::printf(" %s", rt::SingleText(rt::Rnd()).c_str());
  std::printf("\n");
  return 0;
}
