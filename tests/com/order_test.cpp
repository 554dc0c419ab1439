// The interfaces' slot order, checked against the slots the documents of each class give: the
// first and last members of every class, and the places where members of different areas meet.
#include <gtest/gtest.h>

#include <string>

#include "com/Describe.hpp"

using namespace korva::com;

namespace {

// Pins the interface layout that the class descriptions yield, reading everything from Classes()
// without creating an object. SlotOf turns a class, a member and an accessor kind into a slot, and
// a table of known positions is compared with its answers. Each class's slots must then form one
// unbroken run starting at 7, the first place after the seven methods of IUnknown and IDispatch. A
// second test looks up single parameters by position and checks their names, passing mode and
// defaults. The short names here only keep the table's rows narrow.
enum : uint16_t { M = kMethod, G = kGet, Pu = kPut, PR = kPutRef };

// The slot of one accessor, or -1.
int32_t SlotOf(const std::string& cls, const std::string& name, uint16_t kind) {
  // Names are matched exactly, case included, so a row must spell a member as the description
  // does. The kind is needed as well because a property owns a separate slot for each accessor:
  // DX_7 answers 7 for G, 8 for Pu and 9 for PR.
  for (const ClassDesc* c : Classes())
    if (c->name == cls)
      for (const Member& m : c->members)
        if (m.name == name)
          for (const Accessor& a : m.accessors)
            if (a.kind == kind) return a.slot;
  // Every row of the table expects 7 or more, so an unknown class, a misspelt member or an absent
  // accessor kind shows up as a mismatch and cannot pass by chance.
  return -1;
}

TEST(ComOrder, SlotsOfTheDocumentedBoundaries) {
  struct Case {
    const char* cls;
    int32_t slot;
    const char* name;
    uint16_t kind;
  };
  // Rows often come in neighbouring pairs that hold both sides of a boundary. With
  // Initialize_EngineEX at 105 and CreateTexture at 106, exchanging the two breaks both rows, and
  // adding a slot earlier in the class shifts every later row of it.
  const Case cases[] = {
      // The engine: variables 7 to 82, then the members 83 to 304.
      {"korva_DX7", 7, "DX_7", G},
      {"korva_DX7", 8, "DX_7", Pu},
      {"korva_DX7", 9, "DX_7", PR},
      {"korva_DX7", 66, "NBFrame", G},
      {"korva_DX7", 68, "NBFrame", PR},
      {"korva_DX7", 82, "RAIN_ison", Pu},
      {"korva_DX7", 83, "Ciel_TEXTURE", G},
      {"korva_DX7", 89, "random_RGBA", M},
      {"korva_DX7", 90, "CLearMATRIX", M},  // among the first members, before the device queries
      {"korva_DX7", 91, "FreeVideo_MEMORY", M},
      {"korva_DX7", 99, "INFO_TAG_CAPS", G},
      {"korva_DX7", 100, "SetFog", M},  // the fog after the device queries
      {"korva_DX7", 105, "Initialize_EngineEX", M},
      {"korva_DX7", 106, "CreateTexture", M},  // textures directly after the set-up
      {"korva_DX7", 112, "Create_SPHEREmap", M},
      {"korva_DX7", 113, "Create_Material", M},
      {"korva_DX7", 133, "RADIAN", G},
      {"korva_DX7", 151, "CAM_angleDEGRE", G},  // the degree angle's get and put stand apart
      {"korva_DX7", 152, "CAM_angleBilBOARD", G},
      {"korva_DX7", 153, "CAM_angleDEGRE", Pu},
      {"korva_DX7", 168, "Camara_DEST_Vector", M},
      {"korva_DX7", 169, "Set_Light", M},
      {"korva_DX7", 171, "SET_camera_DirectioN", M},
      {"korva_DX7", 172, "alphaBLEND_1", M},
      {"korva_DX7", 183, "FX_blend_COLOR_darking", M},
      {"korva_DX7", 184, "FX_alphaBlend_FrameTransparency", M},
      {"korva_DX7", 194, "USE_NULLTEXTURE", M},
      {"korva_DX7", 195, "VAdd", M},
      {"korva_DX7", 196, "Make_PlaneSURF", M},
      {"korva_DX7", 212, "TransAlpha_Enable", M},
      {"korva_DX7", 214, "Load_Random_Terrain", M},
      {"korva_DX7", 215, "MOVe_Vertext", M},
      {"korva_DX7", 222, "ISnot_Colision", M},
      {"korva_DX7", 228, "CheckSphereCollision", M},
      {"korva_DX7", 229, "D3Dcolor", M},
      {"korva_DX7", 233, "Getlight", M},
      {"korva_DX7", 234, "TransFORM", M},
      {"korva_DX7", 261, "MRotate", M},
      {"korva_DX7", 284, "VScale", M},
      {"korva_DX7", 285, "ADD_cubeEXTERN_face", M},
      {"korva_DX7", 287, "VCrossProduct", M},
      {"korva_DX7", 293, "RVertex", M},
      {"korva_DX7", 294, "ADD_light", M},
      {"korva_DX7", 298, "LIGHT_SetFreeINDEX", M},
      {"korva_DX7", 301, "WORLD_MIN_DOWN", G},
      {"korva_DX7", 303, "WORDL_MAX_UP", G},
      {"korva_DX7", 304, "WORDL_MAX_UP", Pu},
      // The models.
      {"cKorva_Xfile", 7, "Bounding_BOX_Width", G},
      {"cKorva_Xfile", 20, "ShadeMode", Pu},
      {"cKorva_Xfile", 21, "Load", M},
      {"cKorva_Xfile", 32, "Vertext_count", G},
      {"cKorva_Xfile", 35, "Vscal", G},
      {"cKorva_Xfile", 40, "Vrotation", Pu},
      {"cKorva_Xfile", 44, "GETBounding_BOX", M},
      {"cKorva_3DSfile", 7, "CAPA_alphaTESTING", G},
      {"cKorva_3DSfile", 9, "texture", G},
      {"cKorva_3DSfile", 11, "texture", PR},
      {"cKorva_3DSfile", 26, "Open_3ds", M},
      {"cKorva_MDLfile", 7, "AngleQuaternion", M},
      {"cKorva_MDLfile", 14, "Load_MDL", M},
      {"cKorva_MDLfile", 25, "VCompare3", M},
      // Scenery, effects, agent and sound.
      {"cKorva_landScape", 7, "PrecisionCollide", G},
      {"cKorva_landScape", 41, "Vscal", Pu},  // the scale's put before its get
      {"cKorva_landScape", 42, "Vscal", G},
      {"cKorva_landScape", 48, "Water_scal", Pu},
      {"cKorva_landScape", 49, "Water_Collision", M},
      {"cKorva_landScape", 50, "Water_scal", G},
      {"cKorva_landScape", 52, "Water_Position", Pu},
      {"cKorva_Sphere", 7, "InitSPhere", M},
      {"cKorva_Sphere", 11, "Set_Scale", M},
      {"cKorva_Particle", 7, "NUM_Indices", G},
      {"cKorva_Particle", 29, "pTexture", G},
      {"cKorva_Particle", 41, "Render", M},
      {"cKorva_AI", 7, "INIT_Ai", M},
      {"cKorva_AI", 12, "GetNodePOS", M},
      {"cKorva_Sound", 7, "DsounD", G},
      {"cKorva_Sound", 21, "INIT_SoundENGINE", M},
      {"cKorva_Sound", 38, "Dmusic_LengthInSeconds", G},
      // Math, collision and the timer.
      {"cMATH", 7, "Vector", M},
      {"cMATH", 37, "OBJECT_getBoundingBOX", M},
      {"cMATH", 38, "Arcsin", M},
      {"cMATH", 58, "Cotangente", M},
      {"cCOLLISION", 7, "GetLinePoly_Intersection", M},
      {"cCOLLISION", 18, "RayCollision", M},
      {"cCOLLISION", 19, "Create_BOX", M},
      {"cCOLLISION", 22, "MScale", M},
      {"ztimer", 7, "SETsytemDate", M},
      {"ztimer", 12, "putstring", M},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, so one shifted block
  // is reported in full with the class and member of each row.
  for (const Case& c : cases) EXPECT_EQ(SlotOf(c.cls, c.name, c.kind), c.slot) << c.cls << "." << c.name;

  // Each class's slots run on without gaps or repeats; the engine ends at 304.
  for (const ClassDesc* c : Classes()) {
    std::vector<int32_t> slots;
    // Slots are collected per accessor, not per member, since a property with a get and a put
    // fills two of them.
    for (const Member& m : c->members)
      for (const Accessor& a : m.accessors) slots.push_back(a.slot);
    // Sorting is needed because a member's slots need not be adjacent: CAM_angleDEGRE holds 151
    // and 153 while 152 belongs to CAM_angleBilBOARD. It also discards which member owns a slot,
    // so this check cannot see two members exchanged; the table above covers that.
    std::sort(slots.begin(), slots.end());
    // After sorting, position i must hold 7 + i. Slots 7, 8, 10 fail at i = 2 because 9 is
    // missing, and 7, 8, 8 fail there because 8 is repeated. ASSERT ends the test at the first bad
    // slot, as those after a gap would all be off too.
    for (size_t i = 0; i < slots.size(); ++i) ASSERT_EQ(slots[i], static_cast<int32_t>(7 + i)) << c->name;
  }
  // nextSlot is one past the last slot used, hence 305 for a class ending at 304.
  EXPECT_EQ(ClassByName("korva_DX7")->nextSlot, 305);
}

// Parameter shapes the documents give, as the description holds them.
TEST(ComOrder, ParametersOfTheDocuments) {
  // The explicit return type hands back the description's own Param instead of a copy. Positions
  // count from 0, and for a property position 0 is the value being put.
  auto param = [](const char* cls, const char* member, size_t i) -> const Param& {
    const ClassDesc* c = nullptr;
    for (const ClassDesc* k : Classes())
      if (std::string(k->name) == cls) c = k;
    // Find is given the folded name, whereas SlotOf compares the spelling as it stands.
    const Member* m = c->Find(FoldName(member));
    EXPECT_NE(m, nullptr) << member;
    EXPECT_LT(i, m->params.size()) << member;
    return m->params[i];
  };
  // The parameter's name says GET although the member's says Set. The comparison is exact, so
  // making the two agree would fail here.
  EXPECT_STREQ(param("korva_DX7", "LIGHT_SetFreeINDEX", 0).name, "LIGHT_GETFreeINDEX");
  EXPECT_TRUE(param("korva_DX7", "CAM_angleDEGRE", 0).byRef);  // put by reference
  EXPECT_TRUE(param("korva_DX7", "WORLD_MIN_DOWN", 0).byRef);  // records are put by reference
  EXPECT_FALSE(param("cKorva_Xfile", "YawSpin", 0).byRef);     // floats by value
  EXPECT_FALSE(param("korva_DX7", "KreateSurfaceFromFile", 0).byRef);
  EXPECT_FALSE(param("korva_DX7", "MTranslate", 1).byRef);
  const Param& tex = param("cKorva_Xfile", "Render", 2);
  EXPECT_STREQ(tex.name, "Use_BuiltINtexture");
  EXPECT_TRUE(tex.optional && tex.boolean);
  // The default is -1, the value of VARIANT_TRUE; a default stored as 1 would fail.
  EXPECT_EQ(tex.def.ToBoolean(), -1);
  // The model test calls Load_MDL with two arguments and relies on this third one being optional.
  const Param& loads = param("cKorva_MDLfile", "Load_MDL", 2);
  EXPECT_TRUE(loads.optional && loads.boolean);
  EXPECT_EQ(loads.def.ToBoolean(), -1);
}

}  // namespace
