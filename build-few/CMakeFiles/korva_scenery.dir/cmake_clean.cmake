file(REMOVE_RECURSE
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_AI.cpp.o"
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_AI.cpp.o.d"
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Particle.cpp.o"
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Particle.cpp.o.d"
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Particle_view.cpp.o"
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Particle_view.cpp.o.d"
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Particle_world.cpp.o"
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Particle_world.cpp.o.d"
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Sphere.cpp.o"
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Sphere.cpp.o.d"
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_landScape.cpp.o"
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_landScape.cpp.o.d"
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_landScape_drawing.cpp.o"
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_landScape_drawing.cpp.o.d"
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_landScape_queries.cpp.o"
  "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_landScape_queries.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korva_scenery.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
