#pragma once
#include <cstdint>

#include "math/Korva_COLLISION_DETECTION_algorytme.hpp"
#include "platform/dx/D3DTypes.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"

#pragma GCC visibility push(default)
namespace korva {

/// Intersection and collision tests for hosts: segment and ray against triangles, points in
/// boxes and spheres, box against box, and a point near the edges of a vertex path in the
/// ground (x-z) plane; plus the class's box and matrix builders. The class holds no state.
class cCOLLISION : public rt::Object {
 public:
  // --- tests (type-library order) ---
  /// True when the segment PStart-PEnd meets the triangle inside it. RetPos receives the point
  /// on the triangle's plane even when the segment stops short of it.
  rt::Boolean GetLinePoly_Intersection(const dx::D3DVECTOR& PStart, const dx::D3DVECTOR& PEnd,
                                       const dx::D3DVECTOR& Vert1, const dx::D3DVECTOR& Vert2,
                                       const dx::D3DVECTOR& Vert3, dx::D3DVECTOR& RetPos);
  /// The segment from PStart along Vdir, MaxDistCol times its length, against the triangle.
  rt::Variant GetPoint_FacetCollision(const dx::D3DVECTOR& PStart, const dx::D3DVECTOR& Vdir,
                                      const dx::D3DVECTOR& Vert1, const dx::D3DVECTOR& Vert2,
                                      const dx::D3DVECTOR& Vert3, const rt::Variant& MaxDistCol = int16_t(5));
  /// The middle of a facet's corners.
  rt::Variant GetFacet_MiddleVec(const dx::D3DVECTOR& Vert1, const dx::D3DVECTOR& Vert2,
                                 const dx::D3DVECTOR& Vert3, dx::D3DVECTOR& RetVec);
  /// Casts a ray from vPoint toward the (optionally transformed) first vertex.
  rt::Boolean GetPointTRI_Colision(const dx::D3DVERTEX& Vert1, const dx::D3DVERTEX& Vert2,
                                   const dx::D3DVERTEX& Vert3, const dx::D3DVECTOR& vPoint,
                                   const dx::D3DMATRIX& vertMatrix, rt::Boolean Use_Transformation = rt::True);
  /// True when vPoint lies exactly on the triangle's plane (anywhere in it).
  rt::Boolean GetPointTRI_Colision2(const dx::D3DVERTEX& Vert1, const dx::D3DVERTEX& Vert2,
                                    const dx::D3DVERTEX& Vert3, const dx::D3DVECTOR& vPoint,
                                    const dx::D3DMATRIX& vertMatrix, rt::Boolean Use_Transformation = rt::True);
  /// One-sided: True when a corner of Box2 lies strictly inside Box1.
  rt::Boolean Get_BoxCollision(const dx::D3DRMBOX& Box1, const dx::D3DRMBOX& Box2);
  /// Two-triangle test; always False.
  rt::Boolean Triangle_TriCOLLISION(const dx::D3DVECTOR& T1vec1, const dx::D3DVECTOR& T1vec2,
                                    const dx::D3DVECTOR& T1vec3, const dx::D3DVECTOR& T2vec1,
                                    const dx::D3DVECTOR& T2vec2, const dx::D3DVECTOR& T2vec3, float T, float U,
                                    float v);
  /// True when Tpoint lies inside OBJbox.
  rt::Boolean Get_PointBOXCollision(const dx::D3DRMBOX& OBJbox, const dx::D3DVECTOR& Tpoint);
  /// Vertices i, i+1 (i stepping by 2) as separate segments; near means within 3 units in x-z.
  rt::Boolean Get_PolyCollision(const rt::Array<dx::D3DVERTEX>& OBJvert, const dx::D3DVECTOR& Tpoint);
  /// True when vPoint lies inside the sphere.
  rt::Boolean Get_PointSphereCollision(const dx::D3DVECTOR& vPoint, const dx::D3DVECTOR& vPhere_center,
                                       float sPhere_RAY);
  /// vPOS near the edge from vertex i to vertex i+2 of any group of three, the vertices scaled
  /// by OBJ_vScal and moved by OBJ_vPOS. initialOBJ_BOX and OBJ_vRot take no part.
  rt::Boolean Get_ColisionEX(const dx::D3DRMBOX& initialOBJ_BOX, const rt::Array<dx::D3DVERTEX>& OBJvertices,
                             const dx::D3DVECTOR& vPOS, const dx::D3DVECTOR& OBJ_vPOS,
                             const dx::D3DVECTOR& OBJ_vScal, const dx::D3DVECTOR& OBJ_vRot);
  /// Two-sided ray/triangle test; normalises Dir in place. U and v are written before they are
  /// tested; a triangle behind orig is a hit with a negative T.
  uint8_t RayCollision(const dx::D3DVECTOR& orig, dx::D3DVECTOR& Dir, const dx::D3DVECTOR& vert0,
                       const dx::D3DVECTOR& Vert1, const dx::D3DVECTOR& Vert2, double& T, double& U, double& v);

  // --- boxes and matrices ---
  /// Writes the box from Vec_MIN to Vec_MAX into RETBOX.
  rt::Variant Create_BOX(const dx::D3DVECTOR& Vec_MIN, const dx::D3DVECTOR& Vec_MAX, dx::D3DRMBOX& RETBOX);
  /// Writes the box holding every vertex into RETBOX.
  void OBJECT_getBoundingBOX(const rt::Array<dx::D3DVERTEX>& lpVert, dx::D3DRMBOX& RETBOX);
  /// dSource·Rx·Ry·Rz, degrees with the factor 3.141592653/180.
  dx::D3DMATRIX MRotate(const dx::D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ);
  /// dSource followed by a scale.
  dx::D3DMATRIX MScale(const dx::D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ);
};

}  // namespace korva
#pragma GCC visibility pop
