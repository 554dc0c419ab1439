// Descriptions of the math, collision and timer classes.
#include "com/Classes.hpp"

namespace korva::com {

// Every entry here is a method with one slot, so ids run with the lines: Vector is 7 and the 52nd
// and last, Cotangente, is 58. A new function goes at the end to keep these numbers.
void Describe_cMATH(ClassBuilder<cMATH>& b) {
  using Cls = cMATH;
  KM(Vector, P("X"), P("Y"), P("z"));
  KM(Matrix_Create, P("RotVec"), P("ScalVec"), P("TransVec"));
  // The names given to P are what hosts use for named arguments; the position in the list has to
  // match the C++ parameter, because the thunk pairs them by index.
  KM(VectorMatrixMultiply, P("vDest"), P("vSrc"), P("Mat"));
  KM(VerTEX_MatMULTILPY, P("VERT"), P("MATA"), P("retVert"));
  KM(VDist, P("Va"), P("Vb"));
  KM(Vsub, P("A"), P("B"));
  KM(Vmiddle, P("Va"), P("Vb"));
  KM(VAdd, P("A"), P("B"));
  KM(VScale, P("Src"), P("S"));
  KM(RetIdentityMatrix);
  KM(IdentityMatrix, P("Dest"));
  KM(Matrix_dentity, P("dMatrix"));
  // V marks the three angles as by value in the description, while dSource keeps the by-reference
  // default.
  KM(Matrix_Rotate, P("dSource"), V("nValueX"), V("nValueY"), V("nValueZ"));
  KM(Matrix_Translate, P("dSource"), V("nValueX"), V("nValueY"), V("nValueZ"));
  KM(MTrans_EX, P("dSource"), P("VEC"));
  KM(Matrix_Scale_Rotate_MOV, P("Vscal"), P("Vrot"), P("Vmov"));
  KM(Matrix_Multiply, P("dM1"), P("dM2"));
  KM(Matrix_Scale, P("dSource"), V("nValueX"), V("nValueY"), V("nValueZ"));
  KM(DegToRad, P("val"));
  KM(RadToDeg, P("val"));
  KM(Vrotate, P("v"), P("xA"), P("yA"), P("zA"));
  KM(VERTEXtoVEC, P("VERT"));
  KM(LVERTEXtoVEC, P("VERT"));
  KM(Vector_Add, P("A"), P("B"));
  KM(SubtractVector, P("A"), P("B"));
  // Takes a destination as its first argument, unlike SubtractVector above, which takes two
  // operands. Both stay in the interface because each has its own id.
  KM(VectorSubtract, P("Dest"), P("A"), P("B"));
  KM(VectorCrossProduct, P("Dest"), P("A"), P("B"));
  KM(VectorDotProduct, P("A"), P("B"));
  KM(VectorNormalize, P("Dest"));
  KM(CalculateNormal, P("p0"), P("p1"), P("p2"));
  KM(OBJECT_getBoundingBOX, P("lpVert"), P("RETBOX"));
  KM(Arcsin, P("X"));
  KM(Arccos, P("X"));
  KM(Arcsec, P("X"));
  KM(Arccosec, P("X"));
  KM(Arccotan, P("X"));
  KM(HSin, P("X"));
  KM(HCos, P("X"));
  KM(HTan, P("X"));
  KM(HSec, P("X"));
  KM(HCosec, P("X"));
  KM(HCotan, P("X"));
  KM(HArcsin, P("X"));
  KM(HArccos, P("X"));
  KM(HArctan, P("X"));
  KM(HArcsec, P("X"));
  KM(HArccosec, P("X"));
  KM(HArccotan, P("X"));
  KM(LogN, P("X"));
  KM(Secante, P("X"));
  KM(Cosecante, P("X"));
  KM(Cotangente, P("X"));
}

// One slot per entry, with ids from 7 for GetLinePoly_Intersection to 22 for MScale.
void Describe_cCOLLISION(ClassBuilder<cCOLLISION>& b) {
  using Cls = cCOLLISION;
  KMB(GetLinePoly_Intersection, P("PStart"), P("PEnd"), P("Vert1"), P("Vert2"), P("Vert3"), P("RetPos"));
  // MaxDistCol falls back to an Integer 5 when left out; the six arguments before it are required.
  KM(GetPoint_FacetCollision, P("PStart"), P("Vdir"), P("Vert1"), P("Vert2"), P("Vert3"),
     P("MaxDistCol").Opt(int16_t(5)));
  KM(GetFacet_MiddleVec, P("Vert1"), P("Vert2"), P("Vert3"), P("RetVec"));
  // KMB makes the int16_t result a Boolean for the host. Use_Transformation carries its own mark,
  // since the result's mark says nothing about the parameters.
  KMB(GetPointTRI_Colision, P("Vert1"), P("Vert2"), P("Vert3"), P("vPoint"), P("vertMatrix"),
      P("Use_Transformation").Bool().Opt(rt::Variant::Bool(true)));
  KMB(GetPointTRI_Colision2, P("Vert1"), P("Vert2"), P("Vert3"), P("vPoint"), P("vertMatrix"),
      P("Use_Transformation").Bool().Opt(rt::Variant::Bool(true)));
  KMB(Get_BoxCollision, P("Box1"), P("Box2"));
  // Nine required arguments, matched by position: the two triangles first, three corners each,
  // then T, U and v.
  KMB(Triangle_TriCOLLISION, P("T1vec1"), P("T1vec2"), P("T1vec3"), P("T2vec1"), P("T2vec2"), P("T2vec3"), P("T"),
      P("U"), P("v"));
  KMB(Get_PointBOXCollision, P("OBJbox"), P("Tpoint"));
  KMB(Get_PolyCollision, P("OBJvert"), P("Tpoint"));
  KMB(Get_PointSphereCollision, P("vPoint"), P("vPhere_center"), P("sPhere_RAY"));
  // None of the six arguments has a default, so a call with fewer fails before the test runs.
  KMB(Get_ColisionEX, P("initialOBJ_BOX"), P("OBJvertices"), P("vPOS"), P("OBJ_vPOS"), P("OBJ_vScal"),
      P("OBJ_vRot"));
  KM(RayCollision, P("orig"), P("Dir"), P("vert0"), P("Vert1"), P("Vert2"), P("T"), P("U"), P("v"));
  KM(Create_BOX, P("Vec_MIN"), P("Vec_MAX"), P("RETBOX"));
  KM(OBJECT_getBoundingBOX, P("lpVert"), P("RETBOX"));
  KM(MRotate, P("dSource"), V("nValueX"), V("nValueY"), V("nValueZ"));
  KM(MScale, P("dSource"), V("nValueX"), V("nValueY"), V("nValueZ"));
}

// Six entries with ids 7 to 12; the two getters, 10 and 11, are property gets and the rest
// methods.
void Describe_ztimer(ClassBuilder<ztimer>& b) {
  using Cls = ztimer;
  // The third name holds a non-ASCII letter and hosts may pass it as a named argument, so the
  // file's encoding has to be kept when it is saved.
  KMB(SETsytemDate, P("Jour"), P("MOIS"), P("Année"));
  KM(Start_Timer);
  KM(Stop_Timer);
  KG(Timer_Duration);
  KG(DURATION);
  KM(putstring, P("X1"), P("x2"));
}

}  // namespace korva::com
