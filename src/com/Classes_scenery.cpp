// Descriptions of the model, scenery, effect, agent and sound classes.
#include "com/Classes.hpp"

namespace korva::com {

using rt::Variant;

// CAPA_alphaTESTING is a plain value with get and put, so it takes slots 7 and 8 and texture
// starts at 9.
void Describe_cKorva_3DSfile(ClassBuilder<cKorva_3DSfile>& b) {
  using Cls = cKorva_3DSfile;
  KPB(CAPA_alphaTESTING);
  KP(texture);
  KP(Vscal);
  KP(vPosition);
  KP(Vrotation);
  KM(Set_Position, P("X"), P("Y"), P("z"));
  KM(Set_Rotation, P("X"), P("Y"), P("z"));
  KM(Set_Scale, P("X"), P("Y"), P("z"));
  // vPosition names both this parameter and a property above. They do not clash, because a
  // parameter name is resolved within its own member.
  KM(Set_Light, P("vPosition"));
  // The transformation switch defaults to false here, while the .x model's Render defaults to
  // true, so calls that leave it out behave differently for the two classes.
  KM(Render, P("KVX"), P("Use_builtIN_transformation").Bool().Opt(Variant::Bool(false)));
  KM(Vector, P("A"), P("B"), P("C"));
  KM(VectorAdd, P("Dest"), P("A"), P("B"));
  KM(VectorSubtract, P("Dest"), P("A"), P("B"));
  KM(Open_3ds, P("KVX"), P("FILez"), P("TEXTURE_file").Opt(std::string()));
}

// The order of puts and gets is irregular in this interface, so two properties are assembled from
// halves with KPUT and KGET instead of KP.
void Describe_cKorva_landScape(ClassBuilder<cKorva_landScape>& b) {
  using Cls = cKorva_landScape;
  KP(PrecisionCollide);
  KPB(CHECK_Colision);
  KPB(is_ACTIVE);
  KP(Visible);
  KM(INITIALIZE, P("cKVX"));
  KMB(CheckIfVisible);
  KMB(DetectCollision, P("Origin"), P("Dest"));
  KM(VCrossProduct, P("dV1"), P("dV2"));
  KM(VDotProduct, P("dV1"), P("dV2"));
  KM(VSubtract, P("dV1"), P("dV2"));
  KM(Get_Altitude_U, P("VEC"));
  KM(Get_Altitude_V, P("VEC"));
  KM(Get_Altitude_EX, P("VEC"));
  KM(Get_Angle_U, P("VEC"));
  KM(Get_Angle_V, P("VEC"));
  // precision is described by value and its neighbours by reference. Only the texture file can be
  // left out.
  KM(LoadTerrain, P("HeightMapFile"), V("precision"), P("YFactor"), P("tu"), P("tv"),
     P("TexTurefile").Opt(std::string()));
  KM(VectorSETPOS, P("Vorigin"));
  KM(vecLVertex, P("v"), P("color"), P("tu"), P("tv"));
  KM(vecVertex, P("v"), P("tu"), P("tv"));
  KM(RVertex, P("Vect"), P("vNorm"), P("tu"), P("tv"));
  KM(RenderAll, P("LIGH").Bool().Opt(Variant::Bool(true)));
  KM(Water_Render);
  KM(Render_BilBoard, P("ObJPOS"), P("Widt"), P("Heig"));
  KM(SetTextureCoordinates, P("tu"), P("tv"));
  KM(SetVertexType, P("vertextype"));
  KM(SetWaterAltitude, P("ALTITUDE"));
  KM(Load_Watertexture, P("WtexFile"));
  // 0.4f gives a Single default. The switch itself is required; the other two arguments can be
  // left out.
  KM(SetWaterEffect, P("alpha").Bool(), P("AlphaFactor").Opt(0.4f), P("Animated").Bool().Opt(Variant::Bool(false)));
  KM(SetWaterEnable, P("OnOff").Bool());
  KM(SetWaterTextureScale, P("ScaleTexture"));
  // The scale's put stands before its get.
  KPUT(Vscal);
  // Joins the member created by the put above, whose slot is the id of both halves; this get has
  // the slot after it. If the put has slot 60, say, the property's id is 60 and the get sits in
  // 61.
  KGET(Vscal);
  KP(vPosition);
  KM(Set_Position, P("X"), P("Y"), P("z"));
  KM(Set_Rotation, P("X"), P("Y"), P("z"));
  KM(Set_Scale, P("X"), P("Y"), P("z"));
  // Creates the member, so its id is this put's slot n. Water_Collision takes n + 1 and the get
  // below n + 2, while a lookup by id finds the property at n.
  KPUT(Water_scal);
  KMB(Water_Collision, P("vPOS"), P("Max_OverWaterAltitude").Opt(5.0f));
  // The name has to match the put's letter for letter: the search compares exactly, and a
  // different spelling would start a second member with a new id.
  KGET(Water_scal);
  KP(Water_Position);
}

void Describe_cKorva_Sphere(ClassBuilder<cKorva_Sphere>& b) {
  using Cls = cKorva_Sphere;
  // Only DXengine is required. The scale defaults are Singles and Quality a Long, each converted
  // to the C++ parameter type if it differs.
  KMB(InitSPhere, P("DXengine"), P("TexTurefile").Opt(std::string()), P("Quality").Opt(int32_t(0)),
      P("BaseXscale").Opt(1.0f), P("BaseYscale").Opt(1.0f), P("BaseZscale").Opt(1.0f));
  KM(Render, P("DXengine"), P("ForceDomeSky").Bool().Opt(Variant::Bool(true)));
  KM(Set_Position, P("X"), P("Y"), P("z"));
  KM(Set_Rotation, P("X"), P("Y"), P("z"));
  KM(Set_Scale, P("X"), P("Y"), P("z"));
}

// All properties but is_ACTIVE use KP, so their values are converted as the C++ type says;
// is_ACTIVE is int16_t with the Boolean mark.
void Describe_cKorva_Particle(ClassBuilder<cKorva_Particle>& b) {
  using Cls = cKorva_Particle;
  KP(NUM_Indices);
  KP(NUM_VERTEX);
  KP(PARTICLE_SIZE);
  KP(m_fRadius);
  KP(Max_POS);
  KP(PARTICLE_FX);
  KP(PARTICLE_preset);
  KP(m_uParticles);
  KP(m_uParticlesLim);
  KP(pTexture);
  KPB(is_ACTIVE);
  KP(Num_PARTICLE);
  // Twelve parameters, the first three required. The two enumerators are cast to int32_t because
  // defaults are stored as Variants; the Integer defaults are written as int16_t for the same
  // reason, since a bare literal would give a Long.
  KM(INIT, P("KVX"), P("vPOS"), P("TexTurefile"), P("NumPARTICLE").Opt(int16_t(15)), P("PARTICLE_SIZ").Opt(1.0f),
     P("Jstyle").Opt(int32_t(Korva_POINT_emitting)), P("FX_preset").Opt(int32_t(Korva_STATIC_LOCATION)),
     P("GROUND_LEVEL").Opt(int16_t(0)), P("WHEATER_PERIMETER_WIDTH").Opt(int16_t(200)),
     P("WHEATER_PERIMETER_DEPTH").Opt(int16_t(200)), P("WHEATER_MAX_ALTITUDE").Opt(int16_t(100)),
     P("FOUNTAIN_GEZER_POWER").Opt(int16_t(1)));
  KM(Rand_S);
  KM(Rand);
  KM(SetPosition, P("VecPos"));
  KM(GetPosition);
  KM(Render, P("KVX"));
}

void Describe_cKorva_AI(ClassBuilder<cKorva_AI>& b) {
  using Cls = cKorva_AI;
  // Ten parameters: two required positions, then eight Single defaults. A host that changes only
  // Max_Speed can leave the two before it out and still gets 0.3 and 1.5 for them.
  KM(INIT_Ai, P("LocalPOS"), P("vNext"), P("Acceleration").Opt(0.3f), P("Speed").Opt(1.5f),
     P("Max_Speed").Opt(8.0f), P("Min_Speed").Opt(-4.0f), P("BrakeSpeed").Opt(0.03f), P("Turn_Radius").Opt(5.0f),
     P("TurnRatio").Opt(0.05f), P("BackAngle").Opt(2.0943933f));
  KM(Update_AI);
  KM(Get_location);
  KM(GetAngle_DEG);
  KM(AI_Add_Target, P("vTarget"));
  KM(GetNodePOS, P("Index"));
}

// The switches are marked one by one with KPB; Total_SoundBUF is not, so a host reads it as the
// type its getter returns.
void Describe_cKorva_Sound(ClassBuilder<cKorva_Sound>& b) {
  using Cls = cKorva_Sound;
  KP(DsounD);
  KP(Total_SoundBUF);
  KPB(IS_DSound3D);
  KP(DS_Listener);
  KPB(Midi_IS_Playing);
  KPB(Loop_it);
  // UNITFACTOR is an Integer default of 50, used when the host passes just the handle.
  KMB(INIT_SoundENGINE, P("appHandle"), P("UNITFACTOR").Opt(int16_t(50)));
  KM(Load_Wav, P("WavFile"), P("Is_3d").Bool().Opt(Variant::Bool(false)), P("PosX").Opt(0.0f), P("PosY").Opt(0.0f),
     P("PosZ").Opt(0.0f));
  // LooP_ON defaults to false, so a call with only the index asks for no loop.
  KM(Play_BUF, P("Buffer_INDEX"), P("LooP_ON").Bool().Opt(Variant::Bool(false)));
  KM(Stop_BUF, P("Buffer_INDEX"));
  KM(Set_ListenerPosition, P("SoundPos"));
  KM(Set_BufferPosition, P("BufferINDEX"), P("vPOS"));
  KM(Get_ListenerPosition);
  KM(Get_BufferPosition, P("BufferINDEX"));
  KM(Set_BufferVolume, P("BufferINDEX"), P("percent"));
  KM(Engine_Free);
  KMB(DMusic_OpenMidi, P("filename"));
  KMB(DMusic_PlayMidi, P("Repeats").Bool().Opt(Variant::Bool(false)));
  KMB(DMusic_PauseMidi);
  KMB(DMusic_StopMidi);
  // A property with a put as well, so it takes at least two slots, and the two getters after it
  // are numbered accordingly.
  KP(Dmusic_volume);
  KG(Dmusic_Percentage_Done);
  KG(Dmusic_LengthInSeconds);
}

}  // namespace korva::com
