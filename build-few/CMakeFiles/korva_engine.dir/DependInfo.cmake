
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/tri/src/engine/DeviceDIALOGUE.cpp" "CMakeFiles/korva_engine.dir/src/engine/DeviceDIALOGUE.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/DeviceDIALOGUE.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_camera.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_camera.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_camera.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_camera_update.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_camera_update.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_camera_update.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_collision.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_collision.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_collision.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_cubes.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_cubes.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_cubes.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_dialog.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_dialog.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_dialog.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_fog.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_fog.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_fog.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_frame.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_frame.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_frame.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_geometry.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_geometry.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_geometry.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_info.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_info.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_info.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_input.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_input.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_input.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_lights.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_lights.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_lights.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_matrices.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_matrices.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_matrices.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_presets.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_presets.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_presets.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_setup.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_setup.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_setup.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_textures.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_textures.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_textures.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_vectors.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_vectors.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_vectors.cpp.o.d"
  "/work/wt/tri/src/engine/korva_DX7_vertexops.cpp" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_vertexops.cpp.o" "gcc" "CMakeFiles/korva_engine.dir/src/engine/korva_DX7_vertexops.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
