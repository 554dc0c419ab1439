/*
 * Declares the specialisations that lead from a C++ record type to its description and from an
 * enumeration type to its name. They must be visible before a template uses them, or the compiler
 * could instantiate the general version instead. One macro list of enumerations drives both the
 * declarations here and the definitions in the source file, which keeps the two in step.
 */
#pragma once
// The records and enumerations the described interfaces use.
#include "com/Describe.hpp"
#include "korva.hpp"

namespace korva::com {

// Without an initialiser these are declarations, not definitions, so several source files can
// include them.
template <> const RecordDesc* RecordOf<dx::D3DVECTOR>::desc;
template <> const RecordDesc* RecordOf<dx::D3DVERTEX>::desc;
template <> const RecordDesc* RecordOf<dx::D3DLVERTEX>::desc;
template <> const RecordDesc* RecordOf<dx::D3DTLVERTEX>::desc;
template <> const RecordDesc* RecordOf<dx::D3DCOLORVALUE>::desc;
template <> const RecordDesc* RecordOf<dx::D3DMATERIAL7>::desc;
template <> const RecordDesc* RecordOf<dx::D3DLIGHT7>::desc;
template <> const RecordDesc* RecordOf<dx::D3DMATRIX>::desc;
template <> const RecordDesc* RecordOf<dx::D3DRMBOX>::desc;
template <> const RecordDesc* RecordOf<dx::D3DRMQUATERNION>::desc;
template <> const RecordDesc* RecordOf<dx::DDSURFACEDESC2>::desc;

// Enumerations published by the type library (platform enumerations travel as long).
#define KORVA_ENUM_LIST(X)                                                                          \
  X(Korva_KEY_CONST) X(MOSS) X(MODA) X(TEXTUREFLAGS) X(KORVA_CONSTRUCTION_CONST) X(KORVA_COLLISION_style) \
  X(Korva_VERTEX_type) X(Korva_PIPELINE_parms) X(FillModeEnum) X(ShadeModeEnum) X(Korva_PARTICLE_STYLE) X(Korva_PARTICLE_FX_preset)      \
  X(Korva_SPHERE_QUALITY) X(CONST_Korva_VERTEX_TYPE) X(Korva_COLLISION_DETECTION_algorytme)
// Hidden visibility keeps these helpers out of the shared library's exported symbols.
#define KORVA_ENUM_DECL(E) template <> __attribute__((visibility("hidden"))) const char* EnumName<E>();
KORVA_ENUM_LIST(KORVA_ENUM_DECL)
#undef KORVA_ENUM_DECL
template <> inline const char* EnumName<dx::CONST_D3DLIGHTTYPE>() { return nullptr; }

}  // namespace korva::com
