// Description of the engine object's default interface, in slot order.
#include "com/Classes.hpp"

namespace korva::com {

// Each entry takes the next free slot, and a member's dispatch id is its first slot. Inserting,
// removing or moving a line therefore renumbers everything after it and breaks hosts bound to the
// old numbers. An entry made with KM or KG takes one slot; a KP property takes two or three.
void Describe_korva_DX7(ClassBuilder<korva_DX7>& b) {
  using Cls = korva_DX7;
  using rt::Variant;
  // Shared default for the tile factors. The literal's type matters: int16_t makes it an Integer,
  // and a parameter declared as Variant receives the default unchanged, subtype included.
  const Variant one = int16_t(1);
  // Public variables, slots 7 to 82.
  KP(DX_7);
  // The slot count follows from the getter's return type: a plain value has get and put, while an
  // object reference or a Variant also has a putref. The 32 variables fill 76 slots (7 to 82) only
  // if twelve are of the three-slot sort: 32 * 2 + 12 = 76.
  KP(ddraw);
  KP(Prim);
  KP(BAK);
  // KPB marks the value as Boolean. The C++ type int16_t serves both Integer and Boolean, so
  // without the mark the put would convert with ToInteger instead of ToBoolean.
  KPB(PAUSE_is_on);
  KP(Pause_DC);
  KPB(Check_Mouse_cam);
  KP(MEMORY);
  KP(d3d);
  KP(ZBuffer);
  KP(D3D_DEV);
  KP(lheight);
  KP(lWidth);
  KP(PIFactor);
  KP(device_CLEAR_COLOR);
  KPB(LOG_console_is_ON);
  KPB(Colision_CUBE);
  KP(DsounD);
  KP(Total_SoundBUF);
  KPB(IS_DSound3D);
  KP(DS_Listener);
  KP(Dinput_DEV);
  KP(Dinput);
  KPB(Dinput_isINIT);
  KP(NBFrame);
  KP(wType);
  KP(FOGdensity);
  KP(PrecisionCollide);
  KPB(CHECK_terrain_Colision);
  KP(HORIZON_z);
  KPB(CLOUD_is_Active);
  KPB(RAIN_ison);

  // Sky texture, rain, random numbers and screen effects: the first members after the variables.
  KG(Ciel_TEXTURE);
  // With the variables ending at slot 82, the texture getter before this takes 83 and this method
  // gets slot and id 84.
  KM(RENDER_RAIN);
  KM(Rand);
  KM(Flashing, P("color"));
  // Bool() and Opt() each return a changed copy, so they can be chained in either order. The
  // default is a Boolean Variant to match the mark on the parameter.
  KM(FaDE_IN, P("Activate").Bool().Opt(Variant::Bool(true)));
  KM(RGBA, P("R"), P("G"), P("B"), P("A"));
  KM(random_RGBA);
  KM(CLearMATRIX);

  // Device information.
  KM(FreeVideo_MEMORY);
  KG(INFO_videoFREE);
  KG(INFO_FreeMemory);
  KG(INFO_ZbufferBIT);
  // A read-only Boolean: one get accessor, with the Boolean mark kept on the member rather than in
  // the accessor's result type.
  KGB(INFO_MULTI_texturingOK);
  KG(INFO_MULTI_texturing);
  KG(Engine_Version);
  KG(INFO_SufaceCAPS1);
  KG(INFO_TAG_CAPS);

  // Fog.
  KM(SetFog, P("ON_it").Bool(), P("Density").Opt(0.0), P("color").Opt(int32_t(0)), P("FogMode").Opt(int32_t(1)));
  // Two leading parameters are required. The default 0.001 is a Double; it is converted to the
  // parameter's own C++ type when the host leaves the argument out.
  KM(SetFog_EX, P("FogStart"), P("FogEnd"), P("Density").Opt(0.001), P("color").Opt(int32_t(0)));
  KM(Kill_Fog);

  // Device set-up.
  KMB(Initialize_fullscreen, P("Hand"), P("width").Opt(int16_t(640)), P("Height").Opt(int16_t(480)),
      P("Bpp").Opt(uint8_t(16)));
  // KMB sets retBool, which makes an int16_t result leave as VT_BOOL rather than VT_I2.
  KMB(Initialize_Windowed, P("Hand"));
  // The first three arguments have no default, so leaving one out raises DISP_E_PARAMNOTOPTIONAL
  // before the method runs; the last four may be left out singly or together.
  KMB(Initialize_EngineEX, P("Hand"), P("Ddraw_GUID"), P("D3D_GUID"),
      P("isWindoWED").Bool().Opt(Variant::Bool(true)), P("Screen_WIDTH").Opt(int16_t(640)),
      P("Screen_HEIGHT").Opt(int16_t(480)), P("ByteBP").Opt(uint8_t(16)));

  // Textures, then the first material builder.
  KM(CreateTexture, P("sFile"), P("WE").Opt(int32_t(0)), P("HE").Opt(int32_t(0)));
  KM(CreateTexture_ALPHA, P("sFile"), P("extraFlags"), P("w"), P("H"));
  KM(CreateTexture_BUMPmap, P("sFile"), P("w"), P("H"));
  KM(LoadSimpleTexture, P("BitmapFile"), P("width"), P("Height"), P("TestSquared").Bool().Opt(Variant::Bool(false)));
  // V describes filename as passed by value, P describes SurfaceDesc as passed by reference. The
  // flag shapes the description; whether a value is written back to the host depends on the C++
  // signature.
  KM(KreateSurfaceFromFile, V("filename"), P("SurfaceDesc"));
  KM(CreateTextureEX, V("filename"), P("WI"), P("HI"));
  KMB(Create_SPHEREmap, P("lpVERTEX"));
  KM(Create_Material, P("R"), P("G"), P("B"), P("A"));

  // Frame cycle, log and shut-down.
  KM(Clear_3D);
  // Every parameter has a default, so a host may call this with no arguments: count is then 0 and
  // the thunk takes all three values from the descriptions.
  KM(FLIPP, P("Hand").Opt(int32_t(0)), P("LOG_USE").Bool().Opt(Variant::Bool(false)),
     P("Testlimit").Bool().Opt(Variant::Bool(false)));
  KG(FramesPerSec);
  KG(ImparSeconde);
  KG(ElapseFrame);
  KM(FreeDX, P("Hand"));
  KM(WriteLOG, P("St"), P("Hand"));

  // Keyboard and mouse.
  KMB(GetKEY, P("Key").Enum("Korva_KEY_CONST"));
  // Takes a key without an enumeration name, unlike GetKEY above, so the type library shows the
  // parameter's plain C++ type.
  KMB(GetKEY_API, P("Key"));
  KG(Mouse_X);
  KG(Mouse_Y);
  KG(Mouse_Z);
  KG(MOUSE_Cursor_API_X);
  KG(MOUSE_Cursor_API_Y);
  // Enum changes only the type name shown for the parameter. The conversion still follows the C++
  // type, and a number outside the enumeration is not refused here.
  KMB(Mousse_PressedButton, P("BUTT").Enum("MOSS"));

  // Device dialog.
  KM(INIT_ShowDialog, P("Hand"));

  // The first vector builders.
  KM(korva_MakeVector, P("A"), P("B"), P("C"));
  KM(Vector, P("A"), P("B"), P("C"));
  KM(VecDIV, P("Vc"), P("sing"));

  // Camera state and moves.
  KG(RADIAN);
  // Opt() without a value leaves the default as Missing, so the method is handed whatever its
  // parameter type makes of Missing. A record parameter could not be declared this way: its
  // conversion refuses every default.
  KM(SET_camera, P("Vec_From"), P("VEC_to").Opt());
  KM(SET_cameraEYE, P("xVEC"));
  KM(GET_camera, P("C_from"), P("C_To"));
  KM(GET_CameraEYE);
  KM(Get_CameraDIR);
  KM(GET_LastEYE);
  KM(GET_CameraAT);
  KM(Camera_Move_Left, P("angle"));
  KM(Camera_Move_Right, P("angle"));
  KM(Camera_Move_Foward, P("StepZ"));
  KM(Camera_Move_Backward, P("StepZ"));
  KM(Camera_Move_UP, P("angle"));
  KM(Camera_Move_DOWN, P("angle"));
  KM(Camera_Elevator_UP, P("StepY"));
  KM(Camera_Elevator_DOWN, P("StepY"));
  // PropLet is used instead of KP because the value is a Variant, for which KP would add a putref
  // and take three slots. Here get and put take two slots under one id, and the put's value is
  // described as by reference.
  b.PropLet("CAM_angle", [](Cls& o) { return o.CAM_angle(); }, [](Cls& o, const Variant& v) { o.CAM_angle(v); });
  // The degree angle's get and put stand apart, with the billboard yaw between them.
  KGET(CAM_angleDEGRE);
  // Stands between the two halves on purpose. Counting from variables that end at 82, the degree
  // get has slot 151, this getter 152 and the degree put 153.
  KG(CAM_angleBilBOARD);
  // Finds the member made by the get above through its exact name and adds the put to it, so both
  // answer to id 151. It is written out instead of using KPUT because the last argument, true,
  // turns the shared parameter into a by-reference one.
  b.PutPart("CAM_angleDEGRE", [](Cls& o, const Variant& v) { o.CAM_angleDEGRE(v); }, false, true);
  KM(Camera_set_EYE, P("Veye"));
  KM(Camera_set_ANGy_DEGREE, P("DEGR"));
  KG(CAM_angleYdeg);
  KG(CAM_angleY);
  KM(SET_camera_DEGRE, P("ANG_degree"));
  KM(SET_camera_ANY_DEGRE, P("ANG_degree"));
  KM(get_ORIGIN_kam);
  KM(REcallCAM);
  KM(CAM_jump);
  KM(CAM_step_LEFT, P("Step"));
  KM(CAM_step_RIGHT, P("Step"));
  KM(Get_cam_Forward_VECTOR, P("Step"));
  KM(Cam_AXis_transVEC, P("val"));
  KG(Camera_ANY);
  KM(Camara_DEST_Vector, P("RangleZ"), P("RangleY"));

  // Lighting switch, camera view, blend and multitexture presets, render-state defaults.
  KM(Set_Light, P("OnN").Bool());
  // The Boolean default has to be a Variant::Bool; the thunk passes it through ToBoolean because
  // of the mark.
  KM(Camera_update, P("Check_Terrain").Bool().Opt(Variant::Bool(true)));
  KM(SET_camera_DirectioN, P("Vec_From"), P("VEC_to"));
  KM(alphaBLEND_1, P("Is_on").Bool().Opt(Variant::Bool(false)));
  KM(Make_Multitexturing);
  KM(Set_TextureSTATE, P("STATE"), P("levelSTATE"), P("Blend_effect"));
  // Activate can be left out by itself while TEX1 is given: arguments are matched by position, and
  // an omitted one in the middle arrives as a missing argument, not as a shift of the rest.
  KM(MULTITEXTURE_FX_Dark_Mapping, P("Activate").Bool().Opt(Variant::Bool(true)), P("TEX1").Opt(nullptr));
  KM(MULTITEXTURE_FX_smooth_satur, P("Activate").Bool().Opt(Variant::Bool(true)), P("TEX1").Opt(nullptr));
  KM(MULTITEXTURE_FX_DetailMODULATE, P("Activate").Bool().Opt(Variant::Bool(true)), P("TEX1_stage1").Opt(nullptr));
  KM(MULTITEXTURE_Normal, P("Text_LEV_1"));
  KM(MULTITEXTURE_Dark_Diffu_color_ligh, P("Activate").Bool().Opt(Variant::Bool(true)), P("TEX1").Opt(nullptr));
  KM(MULTITEXTURE_Specular_mapping, P("TEX0"), P("TEX1"));
  KM(MULTITEXTURING_OFF);
  KM(FX_blend_COLOR_lighting, P("Activate").Bool().Opt(Variant::Bool(true)), P("STAGE_").Opt(int32_t(0)));
  KM(FX_blend_COLOR_darking, P("Activate").Bool().Opt(Variant::Bool(true)), P("STAGE_").Opt(int32_t(0)),
     P("ANIKY").Opt(int32_t(100)));
  KM(FX_alphaBlend_FrameTransparency, P("Activate").Bool().Opt(Variant::Bool(true)));
  KM(USE_default_Blendstage0);
  KM(Enable_Blendstage, P("Stage"));
  KM(Disable_MULTITEXTURING, P("Stage"));
  KM(Disable_MULTITEXTURE);
  KM(Disable_FX_blend, P("Stage"));
  KM(MAke_BumpmapinG, P("anlge"));
  KM(USE_defaultMaterial);
  KM(USE_default_RENDERSTATE);
  KM(USE_defaultPROJECTION);
  KM(USE_NULLTEXTURE);

  // Procedural geometry and drawing.
  KM(VAdd, P("A"), P("B"));
  KM(Make_PlaneSURF, P("VER"), P("Vec_From"), P("VEC_to"), P("R"), P("G"), P("B"), P("Xtile"), P("Ytile"));
  KM(MakeAux_SolidCUBE, P("VER"), P("Vec_From"), P("VEC_SIZE"), P("R"), P("G"), P("B"), P("Xtile"), P("Ytile"));
  KM(CreateCube, P("Vertices"), P("Size"));
  KM(CreateCubeEX, P("Vertices"), P("Vsize"), P("TileX").Opt(one), P("TileY").Opt(one));
  // RETBOX and ORIENTATION stand before the optional tile factors, so the host has to supply them.
  KM(Create_CONSTUCTION, P("Vertices"), P("vPOS"), P("Vsize"), P("RETBOX"), P("ORIENTATION"), P("TileX").Opt(one),
     P("TileY").Opt(one));
  // The enumerator is cast to int32_t so that the default is a Long Variant. If the parameter is
  // an enumeration in C++, Marshal casts the Long back to it.
  KMB(Colision_BOX, P("vPOS"), P("BOX"), P("BOX_type"), P("IN_box").Opt(int32_t(IN_BLOX)),
      P("STEPcol").Opt(int16_t(5)));
  KM(GetBOX, P("Vec_MIN"), P("Vec_MAX"));
  KM(Render_CONSTRUCTION, P("VERTIK"), P("ORIENTATION"), P("TEXTURE_SOL").Opt(nullptr),
     P("TEXTURE_ROOF").Opt(nullptr), P("TEXTURE_MUR").Opt(nullptr));
  KM(Create_PlaneSurf, P("Vertices"), P("Vsize"), P("TileX").Opt(one), P("TileY").Opt(one));
  KM(Create_Roof_Surf, P("Vertices"), P("Vsize"), P("TileX").Opt(one), P("TileY").Opt(one));
  KM(RenderCUBE, P("VERTIK"));
  KM(RenderPlane_SURF, P("VERTIK"));
  KM(CreateSphere, P("pVertices"), P("pdwNumVertices"), P("pIndices"), P("pdwNumIndices"), P("fRadius"),
     P("dwNumRings"));
  KM(Vertex, P("Vect"), P("vNorm"), P("tu"), P("tv"));
  KM(Render_surf, P("PLA"), P("Count").Opt(int32_t(8)));
  KM(Render_AUXcube, P("PLA"));
  KM(TransAlpha_Enable);
  KM(TransAlpha_Disable);
  // Ten parameters, of which only RDOM can be left out. Its default is an Integer of 1000.
  KM(Load_Random_Terrain, P("Vec_From"), P("VEC_to"), P("VertexX"), P("IndEXX"), P("XPrecision"), P("ZPrecision"),
     P("YFactor"), P("tu"), P("tv"), P("RDOM").Opt(int16_t(1000)));

  // Vertex-array operations.
  KM(MOVe_Vertext, P("OBJvert"), V("TransX"), V("TransY"), V("TransZ"));
  KM(Rotate_Vertext, P("OBJvert"), P("Xangle"), P("Yangle"), P("Zangle"));
  KM(SET_Gamma, P("GammaLevel"));
  // The three offsets are described by value with V, the vertices by reference with P. An array
  // would travel by pointer in both cases, since ByPointer ignores the flag for arrays and
  // records.
  KM(SET_VERTEXT_position, P("OBJvert"), V("TransX"), V("TransY"), V("TransZ"));
  KM(SET_LVERTEXT_position, P("OBJvert"), V("TransX"), V("TransY"), V("TransZ"));
  KM(SCALEvertex, P("OBJvert"), V("TransX"), V("TransY"), V("TransZ"));
  KM(SCALElvertex, P("OBJvert"), V("TransX"), V("TransY"), V("TransZ"));

  // Collision tests.
  KMB(ISnot_Colision, P("OBJvert"), P("origine"), P("Direction"));
  KMB(COLISON_on, P("OBJvert"), P("origine"));
  KMB(Colision_VERTEX, P("OBJvert"), P("POSme"));
  KMB(Colision_LVERTEX, P("OBJvert"), P("POSme"));
  // Results can come back through arguments such as these only where the C++ parameter is a
  // non-const reference and the host passed a reference; a plain value argument is left alone,
  // except for a record.
  KM(RayCollision, P("orig"), P("Dir"), P("vert0"), P("Vert1"), P("Vert2"), P("T"), P("U"), P("v"));
  KM(getdist3d, P("sphere2"), P("sphere1"));
  KMB(CheckSphereCollision, P("object1"), P("object2"), P("Sphere1Radius"), P("Sphere2Radius"));

  // Colours, materials and lights.
  KM(D3Dcolor, P("R"), P("G"), P("B"), P("A"));
  KM(SetMaterial, P("Difu"), P("AMB"));
  KM(Create_Material2, P("Difu"), P("AMB"));
  KM(Create_RND_D3Dcolor);
  KM(Getlight, P("TYP"), P("Position"), P("AMB"), P("DIFFU"), P("Rayon"), P("Directio"));

  // Matrices and the world transform.
  KM(TransFORM, P("MATRIXX"));
  KM(TranslateMatrix, P("M"), P("v"));
  KM(RetTranslateMatrix, P("v"));
  KM(RotateXMatrix, P("RET"), P("rads"));
  KM(RetRotateXMatrix, P("rads"));
  KM(RotateYMatrix, P("RET"), P("rads"));
  KM(RetRotateYMatrix, P("rads"));
  KM(RotateZMatrix, P("RET"), P("rads"));
  KM(RetRotateZMatrix, P("rads"));
  KM(IdentityMatrix, P("Dest"));
  KM(RetIdentityMatrix);
  KM(MIdentity, P("dMatrix"));
  KM(MTranslate, P("dSource"), V("nValueX"), V("nValueY"), V("nValueZ"));
  KM(MTrans_EX, P("dSource"), P("VEC"));
  KM(M_Scale_Rotate_MOV, P("Vscal"), P("Vrot"), P("Vmov"));
  KM(MMultiply, P("dM1"), P("dM2"));
  KM(MScale, P("dSource"), V("nValueX"), V("nValueY"), V("nValueZ"));
  KM(OBJECT_scale, P("Xscal"), P("Yscal"), P("Zscal"));
  KM(OBJECT_move, P("Xmov"), P("Ymov"), P("Zmov"));
  KM(OBJECT_rotate, P("Xmov"), P("Ymov"), P("Zmov"));
  KM(OBJECT_getBoundingBOX, P("lpVert"), P("RETBOX"));
  KM(OBJECT_Scale_MOV, P("Xscal"), P("Yscal"), P("Zscal"), P("Xmov"), P("Ymov"), P("Zmov"));
  KM(OBJECT_Scale_Rotate, P("Xscal"), P("Yscal"), P("Zscal"), P("Xrot"), P("Yrot"), P("Zrot"));
  KM(OBJECT_Scale_Rotate_MOV, P("Xscal"), P("Yscal"), P("Zscal"), P("Xrot"), P("Yrot"), P("Zrot"), P("Xmov"),
     P("Ymov"), P("Zmov"));
  KM(OBJECT_MOV_rotate, P("Xmov"), P("Ymov"), P("Zmov"), P("Xrot"), P("Yrot"), P("Zrot"));
  KM(OBJECT_Scale_Rotate_MovEX, P("Vscal"), P("Vrot"), P("Vmov"));
  // A getter among methods: it is reached by name as a property get and takes one slot like its
  // neighbours.
  KG(ID_Matrix);
  KM(MRotate, P("dSource"), V("nValueX"), V("nValueY"), V("nValueZ"));

  // Vector helpers.
  KM(VectorNegate, P("v"));
  KM(VNegate, P("v"));
  KM(VectorSubtract, P("Dest"), P("A"), P("B"));
  KM(Vsub, P("A"), P("B"));
  KM(VectorAdd, P("Dest"), P("A"));
  KM(VertorABS, P("Vin"));
  KM(VectorCrossProduct, P("Dest"), P("A"));
  KM(VCross, P("A"), P("B"));
  KM(VecTIME, P("Vin"), P("A"));
  KM(VectorNormalize, P("Dest"));
  KM(VectorNormal, P("Va"), P("Vb"));
  KM(VectorMISSING, P("Va"), P("Norme"));
  KM(VNormalize, P("Dest"));
  KM(VectorDotProduct, P("A"), P("B"));
  KM(VDot, P("A"), P("B"));
  KM(VectorAddAndScale, P("Dest"), P("S1"), P("V1"), P("s2"), P("V2"));
  KM(VectorCopy, P("Dest"), P("Src"));
  KM(VCopy, P("Src"));
  KM(VERtoc, P("VERT"));
  KM(LVERtoc, P("VERT"));
  KM(Vmiddle, P("Va"), P("Vb"));
  KM(VectorScale, P("Dest"), P("Src"), P("S"));
  KM(VScale, P("Src"), P("S"));

  // Cube table.
  KM(ADD_cubeEXTERN_face, P("Origin"), P("Size"), P("R"), P("G"), P("B"), P("TEXT_file").Opt(std::string()),
     P("TileX").Opt(one), P("TileY").Opt(one));
  // As with IN_box, the enumerator becomes a Long default. UseCamColision comes first, so a host
  // that wants only TYPvertex has to leave an omitted argument in its place.
  KM(Render_EXTERNcube, P("Pindex"), P("UseCamColision").Bool().Opt(Variant::Bool(false)),
     P("TYPvertex").Opt(int32_t(vertex_TYPE)));

  // Vector helpers (continued).
  KM(VCrossProduct, P("dV1"), P("dV2"));
  KM(VDotProduct, P("dV1"), P("dV2"));
  KM(VSubtract, P("dV1"), P("dV2"));
  KM(VectorSETPOS, P("Vorigin"));
  KM(vecLVertex, P("v"), P("color"), P("tu"), P("tv"));
  KM(vecVertex, P("v"), P("tu"), P("tv"));
  KM(RVertex, P("Vect"), P("vNorm"), P("tu"), P("tv"));

  // Engine lights and light slots.
  KM(ADD_light, P("TYP"), P("Position"), P("AMB"), P("DIFFU"), P("Rayon"), P("Directio"));
  // Bool() is needed on the switch because the int16_t in the signature cannot tell a Boolean from
  // an Integer.
  KM(LIGHT_enable, P("Pindex"), P("isON").Bool());
  KM(LIGHT_Position, P("Pindex"), P("Position"));
  KM(LIGHT_GETFreeINDEX);
  KM(LIGHT_SetFreeINDEX, P("LIGHT_GETFreeINDEX"));

  // Billboard turn, mouse look and the world extent, last in the interface.
  KM(OBJECT_use_BILBOARDdeg);
  KM(CAM_CheckMouse);
  // These two variables come after the methods instead of with the other variables, so their slots
  // follow CAM_CheckMouse. New members belong after them, where they leave all existing slots and
  // ids unchanged.
  KP(WORLD_MIN_DOWN);
  KP(WORDL_MAX_UP);
}

}  // namespace korva::com
