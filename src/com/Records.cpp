// Records and enumerations of the type library.
#include "com/Records.hpp"

#include "korva.hpp"

namespace korva::com {

namespace {
// Each description pairs the shared method table with a name, a byte size and a field list in
// text. The size follows the C++ struct by sizeof, but the text is written by hand, so a change to
// the struct must be repeated here in the same order. Here three 4-byte floats make 12 bytes.
const RecordDesc kVector{{&kRecordInfoVtbl}, "D3DVECTOR", sizeof(dx::D3DVECTOR), "float x; float y; float z;"};
// Position, normal and texture coordinates, eight floats in all: 8 * 4 = 32 bytes.
const RecordDesc kVertex{{&kRecordInfoVtbl}, "D3DVERTEX", sizeof(dx::D3DVERTEX),
                         "float x; float y; float z; float nx; float ny; float nz; float tu; float tv;"};
// The reserved field has to stay in the text even though it carries no data: it holds bytes 12 to
// 15, and without it color would be read at offset 12 instead of 16. A long in this text is the
// 32-bit type of IDL, not the 8-byte long of 64-bit Linux C++, so the total is again 32 bytes.
const RecordDesc kLVertex{{&kRecordInfoVtbl}, "D3DLVERTEX", sizeof(dx::D3DLVERTEX),
                          "float x; float y; float z; long dwReserved; long color; long specular; float tu; float tv;"};
// Here rhw fills the place that dwReserved has in D3DLVERTEX, so color stays at offset 16 and the
// size at 32 bytes. The two layouts differ in meaning, not in field offsets.
const RecordDesc kTLVertex{{&kRecordInfoVtbl}, "D3DTLVERTEX", sizeof(dx::D3DTLVERTEX),
                           "float sx; float sy; float sz; float rhw; long color; long specular; float tu; float tv;"};
// Four floats, 16 bytes. The material and light descriptions below name this record as a field
// type, so its name must match the one they use.
const RecordDesc kColor{{&kRecordInfoVtbl}, "D3DCOLORVALUE", sizeof(dx::D3DCOLORVALUE), "float r; float g; float b; float a;"};
// The nested colours are referred to by record name instead of being spelled out as floats. Four
// colours of 16 bytes and one float give 4 * 16 + 4 = 68 bytes.
const RecordDesc kMaterial{{&kRecordInfoVtbl}, "D3DMATERIAL7", sizeof(dx::D3DMATERIAL7),
                           "D3DCOLORVALUE diffuse; D3DCOLORVALUE ambient; D3DCOLORVALUE specular; "
                           "D3DCOLORVALUE emissive; float power;"};
// The colours run diffuse, specular, ambient here, while the material has diffuse, ambient,
// specular; copying one list to the other would swap two colours without changing the size. The
// light type is an enumeration of the platform and so appears as long. The sum is 4 + 3 * 16 + 2 *
// 12 + 7 * 4 = 104 bytes.
const RecordDesc kLight{{&kRecordInfoVtbl}, "D3DLIGHT7", sizeof(dx::D3DLIGHT7),
                        "long dltType; D3DCOLORVALUE diffuse; D3DCOLORVALUE specular; D3DCOLORVALUE ambient; "
                        "D3DVECTOR position; D3DVECTOR direction; float range; float falloff; float attenuation0; "
                        "float attenuation1; float attenuation2; float theta; float phi;"};
// Sixteen floats, 64 bytes, stored row by row: m12 lies at offset 4 and m21 at offset 16.
const RecordDesc kMatrix{{&kRecordInfoVtbl}, "D3DMATRIX", sizeof(dx::D3DMATRIX),
                         "float m11; float m12; float m13; float m14; float m21; float m22; float m23; float m24; "
                         "float m31; float m32; float m33; float m34; float m41; float m42; float m43; float m44;"};
// Two nested vectors of 12 bytes, 24 in all, with the minimum corner first.
const RecordDesc kBox{{&kRecordInfoVtbl}, "D3DRMBOX", sizeof(dx::D3DRMBOX), "D3DVECTOR min; D3DVECTOR max;"};
// The scalar part comes before the vector part, so s is at offset 0 and v starts at offset 4.
const RecordDesc kQuaternion{{&kRecordInfoVtbl}, "D3DRMQUATERNION", sizeof(dx::D3DRMQUATERNION), "float s; D3DVECTOR v;"};
// The surface description is handed through whole; its fields belong to the platform library.
const RecordDesc kSurfaceDesc{{&kRecordInfoVtbl}, "DDSURFACEDESC2", sizeof(dx::DDSURFACEDESC2), nullptr};
}  // namespace

// These definitions tie a C++ record type to its description at compile time, so template code can
// reach it without a lookup by name. The address of a static object is a constant, so the pointers
// are set before any dynamic initialisation runs and can be used by initialisers in other source
// files.
template <> const RecordDesc* RecordOf<dx::D3DVECTOR>::desc = &kVector;
template <> const RecordDesc* RecordOf<dx::D3DVERTEX>::desc = &kVertex;
template <> const RecordDesc* RecordOf<dx::D3DLVERTEX>::desc = &kLVertex;
template <> const RecordDesc* RecordOf<dx::D3DTLVERTEX>::desc = &kTLVertex;
template <> const RecordDesc* RecordOf<dx::D3DCOLORVALUE>::desc = &kColor;
template <> const RecordDesc* RecordOf<dx::D3DMATERIAL7>::desc = &kMaterial;
template <> const RecordDesc* RecordOf<dx::D3DLIGHT7>::desc = &kLight;
template <> const RecordDesc* RecordOf<dx::D3DMATRIX>::desc = &kMatrix;
template <> const RecordDesc* RecordOf<dx::D3DRMBOX>::desc = &kBox;
template <> const RecordDesc* RecordOf<dx::D3DRMQUATERNION>::desc = &kQuaternion;
// The description reached here has a null field text, so code that reads the fields through this
// pointer must test for null first.
template <> const RecordDesc* RecordOf<dx::DDSURFACEDESC2>::desc = &kSurfaceDesc;

// Lists the records in the order that numbers them: a type reference to a record is 0x1000 plus
// its position here, so the box at position 8 becomes 0x1008. A record that has a RecordOf pointer
// but is absent from this list would get a reference that resolves to nothing.
const std::vector<const RecordDesc*>& Records() {
  // Built on the first call and kept until the program ends, so references to it stay valid.
  static const std::vector<const RecordDesc*> all{&kVector,   &kVertex, &kLVertex, &kTLVertex, &kColor,
                                                  &kMaterial, &kLight,  &kMatrix,  &kBox,      &kQuaternion, &kSurfaceDesc};
  return all;
}

// Gives the enumerations with their constants, whose values come from the C++ enumerators
// themselves and so cannot drift from them. Position matters as it does for records: references
// count from 0x2000, which makes MOSS, at position 1, 0x2001.
const std::vector<EnumDesc>& Enums() {
  // The enumeration name in each entry must match, letter for letter, what EnumName returns for
  // that type, because references are resolved by comparing the two strings. Correcting a spelling
  // in just one place would break the match.
  static const std::vector<EnumDesc> all{
    {"Korva_KEY_CONST", {{"Korva_KEY_0", Korva_KEY_0}, {"Korva_KEY_1", Korva_KEY_1}, {"Korva_KEY_2", Korva_KEY_2}, {"Korva_KEY_3", Korva_KEY_3}, {"Korva_KEY_4", Korva_KEY_4}, {"Korva_KEY_5", Korva_KEY_5}, {"Korva_KEY_6", Korva_KEY_6}, {"Korva_KEY_7", Korva_KEY_7}, {"Korva_KEY_8", Korva_KEY_8}, {"Korva_KEY_9", Korva_KEY_9}, {"Korva_KEY_A", Korva_KEY_A}, {"Korva_KEY_ADD", Korva_KEY_ADD}, {"Korva_KEY_APOSTROPHE", Korva_KEY_APOSTROPHE}, {"Korva_KEY_APPS", Korva_KEY_APPS}, {"Korva_KEY_AT", Korva_KEY_AT}, {"Korva_KEY_AX", Korva_KEY_AX}, {"Korva_KEY_B", Korva_KEY_B}, {"Korva_KEY_BACKSPACE", Korva_KEY_BACKSPACE}, {"Korva_KEY_BACKSLASH", Korva_KEY_BACKSLASH}, {"Korva_KEY_C", Korva_KEY_C}, {"Korva_KEY_CAPITAL", Korva_KEY_CAPITAL}, {"Korva_KEY_CIRCUMFLEX", Korva_KEY_CIRCUMFLEX}, {"Korva_KEY_COLON", Korva_KEY_COLON}, {"Korva_KEY_COMMA", Korva_KEY_COMMA}, {"Korva_KEY_CONVERT", Korva_KEY_CONVERT}, {"Korva_KEY_D", Korva_KEY_D}, {"Korva_KEY_DECIMAL", Korva_KEY_DECIMAL}, {"Korva_KEY_DELETE", Korva_KEY_DELETE}, {"Korva_KEY_DIVIDE", Korva_KEY_DIVIDE}, {"Korva_KEY_DOWN", Korva_KEY_DOWN}, {"Korva_KEY_E", Korva_KEY_E}, {"Korva_KEY_END", Korva_KEY_END}, {"Korva_KEY_EQUALS", Korva_KEY_EQUALS}, {"Korva_KEY_ESCAPE", Korva_KEY_ESCAPE}, {"Korva_KEY_F", Korva_KEY_F}, {"Korva_KEY_F1", Korva_KEY_F1}, {"Korva_KEY_F2", Korva_KEY_F2}, {"Korva_KEY_F3", Korva_KEY_F3}, {"Korva_KEY_F4", Korva_KEY_F4}, {"Korva_KEY_F5", Korva_KEY_F5}, {"Korva_KEY_F6", Korva_KEY_F6}, {"Korva_KEY_F7", Korva_KEY_F7}, {"Korva_KEY_F8", Korva_KEY_F8}, {"Korva_KEY_F9", Korva_KEY_F9}, {"Korva_KEY_F10", Korva_KEY_F10}, {"Korva_KEY_F11", Korva_KEY_F11}, {"Korva_KEY_F12", Korva_KEY_F12}, {"Korva_KEY_F13", Korva_KEY_F13}, {"Korva_KEY_F14", Korva_KEY_F14}, {"Korva_KEY_F15", Korva_KEY_F15}, {"Korva_KEY_G", Korva_KEY_G}, {"Korva_KEY_GRAVE", Korva_KEY_GRAVE}, {"Korva_KEY_H", Korva_KEY_H}, {"Korva_KEY_HOME", Korva_KEY_HOME}, {"Korva_KEY_I", Korva_KEY_I}, {"Korva_KEY_INSERT", Korva_KEY_INSERT}, {"Korva_KEY_J", Korva_KEY_J}, {"Korva_KEY_K", Korva_KEY_K}, {"Korva_KEY_KANA", Korva_KEY_KANA}, {"Korva_KEY_KANJI", Korva_KEY_KANJI}, {"Korva_KEY_L", Korva_KEY_L}, {"Korva_KEY_LEFTBRACKET", Korva_KEY_LEFTBRACKET}, {"Korva_KEY_LEFTCONTROL", Korva_KEY_LEFTCONTROL}, {"Korva_KEY_LEFT", Korva_KEY_LEFT}, {"Korva_KEY_LEFTMENU", Korva_KEY_LEFTMENU}, {"Korva_KEY_LEFTSHIFT", Korva_KEY_LEFTSHIFT}, {"Korva_KEY_LEFTWINDOWS", Korva_KEY_LEFTWINDOWS}, {"Korva_KEY_M", Korva_KEY_M}, {"Korva_KEY_MINUS", Korva_KEY_MINUS}, {"Korva_KEY_MULTIPLY", Korva_KEY_MULTIPLY}, {"Korva_KEY_N", Korva_KEY_N}, {"Korva_KEY_NEXT", Korva_KEY_NEXT}, {"Korva_KEY_NOCONVERT", Korva_KEY_NOCONVERT}, {"Korva_KEY_NUMLOCK", Korva_KEY_NUMLOCK}, {"Korva_KEY_NUMPAD0", Korva_KEY_NUMPAD0}, {"Korva_KEY_NUMPAD1", Korva_KEY_NUMPAD1}, {"Korva_KEY_NUMPAD2", Korva_KEY_NUMPAD2}, {"Korva_KEY_NUMPAD3", Korva_KEY_NUMPAD3}, {"Korva_KEY_NUMPAD4", Korva_KEY_NUMPAD4}, {"Korva_KEY_NUMPAD5", Korva_KEY_NUMPAD5}, {"Korva_KEY_NUMPAD6", Korva_KEY_NUMPAD6}, {"Korva_KEY_NUMPAD7", Korva_KEY_NUMPAD7}, {"Korva_KEY_NUMPAD8", Korva_KEY_NUMPAD8}, {"Korva_KEY_NUMPAD9", Korva_KEY_NUMPAD9}, {"Korva_KEY_NUMPADCOMMA", Korva_KEY_NUMPADCOMMA}, {"Korva_KEY_NUMPADENTER", Korva_KEY_NUMPADENTER}, {"Korva_KEY_NUMPADEQUALS", Korva_KEY_NUMPADEQUALS}, {"Korva_KEY_O", Korva_KEY_O}, {"Korva_KEY_P", Korva_KEY_P}, {"Korva_KEY_PAUSE", Korva_KEY_PAUSE}, {"Korva_KEY_PERIOD", Korva_KEY_PERIOD}, {"Korva_KEY_Q", Korva_KEY_Q}, {"Korva_KEY_R", Korva_KEY_R}, {"Korva_KEY_RIGHTBRACKET", Korva_KEY_RIGHTBRACKET}, {"Korva_KEY_RCONTROL", Korva_KEY_RCONTROL}, {"Korva_KEY_RETURN", Korva_KEY_RETURN}, {"Korva_KEY_RIGHT", Korva_KEY_RIGHT}, {"Korva_KEY_RIGHTMENU", Korva_KEY_RIGHTMENU}, {"Korva_KEY_RIGHTSHIFT", Korva_KEY_RIGHTSHIFT}, {"Korva_KEY_RWIN", Korva_KEY_RWIN}, {"Korva_KEY_S", Korva_KEY_S}, {"Korva_KEY_SCROLL", Korva_KEY_SCROLL}, {"Korva_KEY_SEMICOLON", Korva_KEY_SEMICOLON}, {"Korva_KEY_SLASH", Korva_KEY_SLASH}, {"Korva_KEY_SPACE", Korva_KEY_SPACE}, {"Korva_KEY_STOP", Korva_KEY_STOP}, {"Korva_KEY_SUBTRACT", Korva_KEY_SUBTRACT}, {"Korva_KEY_SYSRQ", Korva_KEY_SYSRQ}, {"Korva_KEY_T", Korva_KEY_T}, {"Korva_KEY_TAB", Korva_KEY_TAB}, {"Korva_KEY_U", Korva_KEY_U}, {"Korva_KEY_UNDERLINE", Korva_KEY_UNDERLINE}, {"Korva_KEY_UNLABELED", Korva_KEY_UNLABELED}, {"Korva_KEY_UP", Korva_KEY_UP}, {"Korva_KEY_V", Korva_KEY_V}, {"Korva_KEY_W", Korva_KEY_W}, {"Korva_KEY_X", Korva_KEY_X}, {"Korva_KEY_Y", Korva_KEY_Y}, {"Korva_KEY_YEN", Korva_KEY_YEN}, {"Korva_KEY_Z", Korva_KEY_Z}}},
    {"MOSS", {{"Left_Button", Left_Button}, {"Right_Button", Right_Button}, {"Middle", Middle}}},
    {"MODA", {{"NOt_init", NOt_init}, {"FullScreeen", FullScreeen}, {"Windowed", Windowed}}},
    {"TEXTUREFLAGS", {{"D3DTEXTR_DEFAULT", D3DTEXTR_DEFAULT}, {"D3DTEXTR_TRANSPARENTBLACK", D3DTEXTR_TRANSPARENTBLACK}, {"D3DTEXTR_TRANSPARENTWHITE", D3DTEXTR_TRANSPARENTWHITE}}},
    {"KORVA_CONSTRUCTION_CONST", {{"MUR_EST", MUR_EST}, {"MUR_NORD", MUR_NORD}, {"MUR_OUEST", MUR_OUEST}, {"MUR_SUD", MUR_SUD}, {"MUR_EST_OUEST", MUR_EST_OUEST}, {"MUR_NORD_SUD", MUR_NORD_SUD}, {"MUR_SUD_OUEST_NORD", MUR_SUD_OUEST_NORD}, {"MUR_OUEST_NORD_EST", MUR_OUEST_NORD_EST}, {"MUR_NORD_EST_SUD", MUR_NORD_EST_SUD}, {"MUR_EST_SUD_OUEST", MUR_EST_SUD_OUEST}, {"MUR_PLAFOND_SOL", MUR_PLAFOND_SOL}, {"MUR_SUD_OUEST", MUR_SUD_OUEST}, {"MUR_OUEST_NORD", MUR_OUEST_NORD}, {"MUR_NORD_EST", MUR_NORD_EST}, {"MUR_EST_SUD", MUR_EST_SUD}}},
    {"KORVA_COLLISION_style", {{"IN_BLOX", IN_BLOX}, {"OUTTER_BLOX", OUTTER_BLOX}}},
    {"Korva_VERTEX_type", {{"vertex_TYPE", vertex_TYPE}, {"Light_vertex_TYPE", Light_vertex_TYPE}}},
    {"Korva_PIPELINE_parms", {{"Korva_ZBUFFER_enable", Korva_ZBUFFER_enable}, {"Korva_ZWRITER_enable", Korva_ZWRITER_enable}, {"Korva_LIGHT_enable", Korva_LIGHT_enable}, {"Korva_ALPHA_enable", Korva_ALPHA_enable}, {"Korva_FOG_enable", Korva_FOG_enable}}},
    {"FillModeEnum", {{"Points", Points}, {"Wireframe", Wireframe}, {"Solid", Solid}}},
    {"ShadeModeEnum", {{"Flat", Flat}, {"Gouraud", Gouraud}}},
    {"Korva_PARTICLE_STYLE", {{"Korva_POINT_emitting", Korva_POINT_emitting}, {"Korva_EXPLOSION", Korva_EXPLOSION}, {"Korva_SNOW", Korva_SNOW}, {"Korva_SMOKE", Korva_SMOKE}, {"Korva_FONTAIN", Korva_FONTAIN}, {"Korva_FIRE", Korva_FIRE}}},
    {"Korva_PARTICLE_FX_preset", {{"Korva_STATIC_LOCATION", Korva_STATIC_LOCATION}, {"Korva_DYNAMIC_TORNADO", Korva_DYNAMIC_TORNADO}, {"Korva_DYNAMIC_ATOMIC", Korva_DYNAMIC_ATOMIC}}},
    {"Korva_SPHERE_QUALITY", {{"LOW_QUALITY", LOW_QUALITY}, {"NORMAL_QUALITY", NORMAL_QUALITY}, {"HIGH_QUALITY", HIGH_QUALITY}, {"SMOOTH_QUALITY", SMOOTH_QUALITY}}},
    {"CONST_Korva_VERTEX_TYPE", {{"Korva_LVERTEX", Korva_LVERTEX}, {"Korva_VERTEX", Korva_VERTEX}, {"Korva_TLVERTEX", Korva_TLVERTEX}}},
    {"Korva_COLLISION_DETECTION_algorytme", {{"Korva_BOX_bounding", Korva_BOX_bounding}, {"Korva_SPHERE_bounding", Korva_SPHERE_bounding}, {"Korva_POLYGONE_tree", Korva_POLYGONE_tree}}},
  };
  return all;
}

// The # operator turns the type name into a string literal, so the returned text is the C++ name
// exactly as KORVA_ENUM_LIST spells it.
#define KORVA_ENUM_NAME(E) \
  template <>              \
  const char* EnumName<E>() { return #E; }
// Expands to one function definition per listed type. An enumeration added to the list also needs
// an entry in Enums, or its references would find no type information.
KORVA_ENUM_LIST(KORVA_ENUM_NAME)
#undef KORVA_ENUM_NAME

}  // namespace korva::com
