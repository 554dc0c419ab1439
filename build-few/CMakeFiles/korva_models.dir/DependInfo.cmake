
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/tri/src/models/MDLmod.cpp" "CMakeFiles/korva_models.dir/src/models/MDLmod.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/MDLmod.cpp.o.d"
  "/work/wt/tri/src/models/Mesh.cpp" "CMakeFiles/korva_models.dir/src/models/Mesh.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/Mesh.cpp.o.d"
  "/work/wt/tri/src/models/MeshTable.cpp" "CMakeFiles/korva_models.dir/src/models/MeshTable.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/MeshTable.cpp.o.d"
  "/work/wt/tri/src/models/Mesh_Build.cpp" "CMakeFiles/korva_models.dir/src/models/Mesh_Build.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/Mesh_Build.cpp.o.d"
  "/work/wt/tri/src/models/Mesh_LightMap.cpp" "CMakeFiles/korva_models.dir/src/models/Mesh_LightMap.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/Mesh_LightMap.cpp.o.d"
  "/work/wt/tri/src/models/Mesh_Render.cpp" "CMakeFiles/korva_models.dir/src/models/Mesh_Render.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/Mesh_Render.cpp.o.d"
  "/work/wt/tri/src/models/Mesh_TexturePack.cpp" "CMakeFiles/korva_models.dir/src/models/Mesh_TexturePack.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/Mesh_TexturePack.cpp.o.d"
  "/work/wt/tri/src/models/Motion.cpp" "CMakeFiles/korva_models.dir/src/models/Motion.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/Motion.cpp.o.d"
  "/work/wt/tri/src/models/Reader3DS.cpp" "CMakeFiles/korva_models.dir/src/models/Reader3DS.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/Reader3DS.cpp.o.d"
  "/work/wt/tri/src/models/cKorva_3DSfile.cpp" "CMakeFiles/korva_models.dir/src/models/cKorva_3DSfile.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/cKorva_3DSfile.cpp.o.d"
  "/work/wt/tri/src/models/cKorva_MDLfile.cpp" "CMakeFiles/korva_models.dir/src/models/cKorva_MDLfile.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/cKorva_MDLfile.cpp.o.d"
  "/work/wt/tri/src/models/cKorva_MDLfile_animation.cpp" "CMakeFiles/korva_models.dir/src/models/cKorva_MDLfile_animation.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/cKorva_MDLfile_animation.cpp.o.d"
  "/work/wt/tri/src/models/cKorva_MDLfile_drawing.cpp" "CMakeFiles/korva_models.dir/src/models/cKorva_MDLfile_drawing.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/cKorva_MDLfile_drawing.cpp.o.d"
  "/work/wt/tri/src/models/cKorva_MDLfile_matrices.cpp" "CMakeFiles/korva_models.dir/src/models/cKorva_MDLfile_matrices.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/cKorva_MDLfile_matrices.cpp.o.d"
  "/work/wt/tri/src/models/cKorva_MDLfile_md2.cpp" "CMakeFiles/korva_models.dir/src/models/cKorva_MDLfile_md2.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/cKorva_MDLfile_md2.cpp.o.d"
  "/work/wt/tri/src/models/cKorva_MDLfile_reader.cpp" "CMakeFiles/korva_models.dir/src/models/cKorva_MDLfile_reader.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/cKorva_MDLfile_reader.cpp.o.d"
  "/work/wt/tri/src/models/cKorva_MDLfile_textures.cpp" "CMakeFiles/korva_models.dir/src/models/cKorva_MDLfile_textures.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/cKorva_MDLfile_textures.cpp.o.d"
  "/work/wt/tri/src/models/cKorva_Xfile.cpp" "CMakeFiles/korva_models.dir/src/models/cKorva_Xfile.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/cKorva_Xfile.cpp.o.d"
  "/work/wt/tri/src/models/cKorva_Xfile_load.cpp" "CMakeFiles/korva_models.dir/src/models/cKorva_Xfile_load.cpp.o" "gcc" "CMakeFiles/korva_models.dir/src/models/cKorva_Xfile_load.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
