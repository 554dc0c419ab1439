
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/tri/src/scenery/cKorva_AI.cpp" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_AI.cpp.o" "gcc" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_AI.cpp.o.d"
  "/work/wt/tri/src/scenery/cKorva_Particle.cpp" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Particle.cpp.o" "gcc" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Particle.cpp.o.d"
  "/work/wt/tri/src/scenery/cKorva_Particle_view.cpp" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Particle_view.cpp.o" "gcc" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Particle_view.cpp.o.d"
  "/work/wt/tri/src/scenery/cKorva_Particle_world.cpp" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Particle_world.cpp.o" "gcc" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Particle_world.cpp.o.d"
  "/work/wt/tri/src/scenery/cKorva_Sphere.cpp" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Sphere.cpp.o" "gcc" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_Sphere.cpp.o.d"
  "/work/wt/tri/src/scenery/cKorva_landScape.cpp" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_landScape.cpp.o" "gcc" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_landScape.cpp.o.d"
  "/work/wt/tri/src/scenery/cKorva_landScape_drawing.cpp" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_landScape_drawing.cpp.o" "gcc" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_landScape_drawing.cpp.o.d"
  "/work/wt/tri/src/scenery/cKorva_landScape_queries.cpp" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_landScape_queries.cpp.o" "gcc" "CMakeFiles/korva_scenery.dir/src/scenery/cKorva_landScape_queries.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
