// Descriptions of the .x model and the animated MDL / MD2 model classes.
#include "com/Classes.hpp"

namespace korva::com {

using rt::Variant;

// The seven properties come before Load, so Load's id depends on their types: with two slots each
// they fill 7 to 20 and Load gets 21.
void Describe_cKorva_Xfile(ClassBuilder<cKorva_Xfile>& b) {
  using Cls = cKorva_Xfile;
  KP(Bounding_BOX_Width);
  KP(Bounding_BOX_Height);
  KP(Bounding_BOX_DEPH);
  KP(YawSpin);
  KP(PitchSpin);
  KP(FillMode);
  KP(ShadeMode);
  KM(Load, P("KVX"), P("filename"), P("Try_LoadingTEXTURE").Bool().Opt(Variant::Bool(true)));
  // KVX is required. The two switches are Booleans that default to true, so a call with KVX alone
  // turns both on.
  KM(Render, P("KVX"), P("Use_builtIN_transformation").Bool().Opt(Variant::Bool(true)),
     P("Use_BuiltINtexture").Bool().Opt(Variant::Bool(true)));
  KM(GetMinExtent, P("X1"), P("Y1"), P("z1"));
  KM(GetMaxExtent, P("x2"), P("Y2"), P("z2"));
  KM(BOX_size);
  KM(IScollision, P("ObjectPOS"));
  KM(VerTEX_MatMULTILPY, P("VERT"), P("MATA"), P("retVert"));
  KM(ReloadTextures, P("ddraw"), P("dev"));
  KM(Load_TEXURE, P("KVX"), P("Pindex"), P("TEXTURE_file"));
  KM(GETvertext, P("Tver"));
  KM(GET_ObjectVERTICES, P("lpVert"), P("lpINDICES"));
  KG(Vertext_count);
  KM(GETindex, P("Tindex"));
  KG(INDEX_count);
  // These three properties follow INDEX_count, away from the first group, and their place has to
  // stay, as the setters below are numbered after them.
  KP(Vscal);
  KP(vPosition);
  KP(Vrotation);
  KM(Set_Position, P("X"), P("Y"), P("z"));
  KM(Set_Rotation, P("X"), P("Y"), P("z"));
  KM(Set_Scale, P("X"), P("Y"), P("z"));
  KM(GETBounding_BOX, P("RETBOX"));
}

// Methods only, one slot each: ids run from 7 for AngleQuaternion to 25 for VCompare3.
void Describe_cKorva_MDLfile(ClassBuilder<cKorva_MDLfile>& b) {
  using Cls = cKorva_MDLfile;
  KM(AngleQuaternion, P("angles"), P("quaternion"));
  KM(QuaternionSlerp, P("q1"), P("q2"), P("S"), P("Q"));
  KM(QuaternionMatrix, P("quaternion"), P("Matrix"));
  // The Boolean mark applies to the result; the file name is a text argument passed by reference.
  KMB(Load_MD2mainTexture, P("TextureFileName"));
  KM(EnableShadowing, P("OnOff").Bool());
  KM(GetSequenceNumframes, P("Index"));
  KM(GetSequenceNameArray, P("Index"));
  KM(Load_MDL, P("filename"), P("cDX7"), P("LoadTextures").Bool().Opt(Variant::Bool(true)));
  // Has a single optional argument, so hosts can call it with none.
  KM(Render, P("USE_inFileTexture").Bool().Opt(Variant::Bool(true)));
  KM(MDL_MouthControllerAssign, P("PercentVal"));
  KM(SetPosition, P("X"), P("Y"), P("z"));
  KM(MDL_GetNumPartController);
  KM(MDL_AssignController, P("Index"), P("VALUE"));
  KM(SetRotation, P("X"), P("Y"), P("z"));
  KM(SetScale, P("X"), P("Y"), P("z"));
  KM(SetSpeed, P("Speed"));
  KM(SetAnimation, P("AnimationIndex"));
  KM(SetAnimationName, P("AnimationName"));
  KM(VCompare3, P("V1"), P("V2"), P("D"));
}

}  // namespace korva::com
