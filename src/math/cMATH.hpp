#pragma once
#include "platform/dx/D3DTypes.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"

namespace korva {

// Vector, matrix and scalar trigonometric functions for hosts. Matrices use row vectors
// (p' = p·M, translation in the fourth row); degrees are turned into radians with the class's
// own factor, 3.14598745148/180, which is part of the results.
class cMATH : public rt::Object {
 public:
  cMATH();

  // --- vectors and matrices (type-library order) ---
  dx::D3DVECTOR Vector(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  // Scale, then rotation (degrees, factor 3.14564875441112/180), then translation.
  dx::D3DMATRIX Matrix_Create(const dx::D3DVECTOR& RotVec, const dx::D3DVECTOR& ScalVec,
                              const dx::D3DVECTOR& TransVec);
  // Integer 1 when vDest was written, 0 when w is degenerate (vDest untouched).
  rt::Variant VectorMatrixMultiply(dx::D3DVECTOR& vDest, const dx::D3DVECTOR& vSrc, const dx::D3DMATRIX& Mat);
  // retVert = VERT with every position transformed; returns Empty.
  rt::Variant VerTEX_MatMULTILPY(const rt::Array<dx::D3DVERTEX>& VERT, const dx::D3DMATRIX& MATA,
                                 rt::Array<dx::D3DVERTEX>& retVert);
  float VDist(const dx::D3DVECTOR& Va, const dx::D3DVECTOR& Vb);
  dx::D3DVECTOR Vsub(const dx::D3DVECTOR& A, const dx::D3DVECTOR& B);
  dx::D3DVECTOR Vmiddle(const dx::D3DVECTOR& Va, const dx::D3DVECTOR& Vb);
  dx::D3DVECTOR VAdd(const dx::D3DVECTOR& A, const dx::D3DVECTOR& B);
  dx::D3DVECTOR VScale(const dx::D3DVECTOR& Src, float S);
  dx::D3DMATRIX RetIdentityMatrix();
  void IdentityMatrix(dx::D3DMATRIX& Dest);
  void Matrix_dentity(dx::D3DMATRIX& dMatrix);
  // dSource·Rx·Ry·Rz, angles in degrees; an angle of exactly 0 is skipped.
  dx::D3DMATRIX Matrix_Rotate(const dx::D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ);
  dx::D3DMATRIX Matrix_Translate(const dx::D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ);
  dx::D3DMATRIX MTrans_EX(const dx::D3DMATRIX& dSource, const dx::D3DVECTOR& VEC);
  dx::D3DMATRIX Matrix_Scale_Rotate_MOV(const dx::D3DVECTOR& Vscal, const dx::D3DVECTOR& Vrot,
                                        const dx::D3DVECTOR& Vmov);
  // dM2·dM1: the second argument on the left.
  dx::D3DMATRIX Matrix_Multiply(const dx::D3DMATRIX& dM1, const dx::D3DMATRIX& dM2);
  dx::D3DMATRIX Matrix_Scale(const dx::D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ);
  double DegToRad(const rt::Variant& val);
  double RadToDeg(const rt::Variant& val);
  // xA turns in the x-y plane, then yA in x-z, then zA in y-z (radians).
  dx::D3DVECTOR Vrotate(const dx::D3DVECTOR& v, double xA, double yA, double zA);
  dx::D3DVECTOR VERTEXtoVEC(const dx::D3DVERTEX& VERT);
  dx::D3DVECTOR LVERTEXtoVEC(const dx::D3DLVERTEX& VERT);
  dx::D3DVECTOR Vector_Add(const dx::D3DVECTOR& A, const dx::D3DVECTOR& B);
  dx::D3DVECTOR SubtractVector(const dx::D3DVECTOR& A, const dx::D3DVECTOR& B);
  void VectorSubtract(dx::D3DVECTOR& Dest, const dx::D3DVECTOR& A, const dx::D3DVECTOR& B);
  // Writes x, then y, then z, reading A and B afresh each time (Dest may be A or B).
  void VectorCrossProduct(dx::D3DVECTOR& Dest, const dx::D3DVECTOR& A, const dx::D3DVECTOR& B);
  float VectorDotProduct(const dx::D3DVECTOR& A, const dx::D3DVECTOR& B);
  // Never fails: a failing step is skipped. A zero vector stays zero.
  void VectorNormalize(dx::D3DVECTOR& Dest);
  dx::D3DVECTOR CalculateNormal(const dx::D3DVECTOR& p0, const dx::D3DVECTOR& p1, const dx::D3DVECTOR& p2);
  // Bounds start from (1e8, 1e9, 1e9) and (-1e9, -1e9, -1e9).
  void OBJECT_getBoundingBOX(const rt::Array<dx::D3DVERTEX>& lpVert, dx::D3DRMBOX& RETBOX);

  // --- scalar functions: each returns a Double variant ---
  rt::Variant Arcsin(const rt::Variant& X);
  rt::Variant Arccos(const rt::Variant& X);
  rt::Variant Arcsec(const rt::Variant& X);
  rt::Variant Arccosec(const rt::Variant& X);
  rt::Variant Arccotan(const rt::Variant& X);
  rt::Variant HSin(const rt::Variant& X);
  rt::Variant HCos(const rt::Variant& X);
  rt::Variant HTan(const rt::Variant& X);
  rt::Variant HSec(const rt::Variant& X);
  rt::Variant HCosec(const rt::Variant& X);
  rt::Variant HCotan(const rt::Variant& X);
  rt::Variant HArcsin(const rt::Variant& X);
  rt::Variant HArccos(const rt::Variant& X);
  rt::Variant HArctan(const rt::Variant& X);
  rt::Variant HArcsec(const rt::Variant& X);
  rt::Variant HArccosec(const rt::Variant& X);
  rt::Variant HArccotan(const rt::Variant& X);
  rt::Variant LogN(const rt::Variant& X);
  rt::Variant Secante(const rt::Variant& X);
  rt::Variant Cosecante(const rt::Variant& X);
  rt::Variant Cotangente(const rt::Variant& X);

 private:
  dx::D3DMATRIX ScratchMatrix{};
  float DegFactor = 0.0f;
};

}  // namespace korva
