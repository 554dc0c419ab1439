#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korva {

/// Piece types of the construction builder: MUR wall, EST east (max x), OUEST west (min x),
/// NORD north (max z), SUD south (min z), SOL floor (min y), PLAFOND ceiling (max y).
enum KORVA_CONSTRUCTION_CONST : int32_t {
  MUR_EST = 1,
  MUR_NORD = 2,
  MUR_OUEST = 3,
  MUR_SUD = 4,
  MUR_EST_OUEST = 5,
  MUR_NORD_SUD = 6,
  MUR_SUD_OUEST_NORD = 7,
  MUR_OUEST_NORD_EST = 8,
  MUR_NORD_EST_SUD = 9,
  MUR_EST_SUD_OUEST = 10,
  MUR_PLAFOND_SOL = 11,
  MUR_SUD_OUEST = 12,
  MUR_OUEST_NORD = 13,
  MUR_NORD_EST = 14,
  MUR_EST_SUD = 15,
};

/// How a position is tested against a construction piece.
enum KORVA_COLLISION_style : int32_t {
  IN_BLOX = 1,      // inside the piece and near one of its walls
  OUTTER_BLOX = 2,  // approaching a single wall from outside
};

/// Vertex kind drawn for an entry of the textured cube table.
enum Korva_VERTEX_type : int32_t {
  vertex_TYPE = 0,
  Light_vertex_TYPE = 1,
};

}  // namespace korva
#pragma GCC visibility pop
