
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/tri/src/platform/dx/retained/Direct3DRM3.cpp" "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRM3.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRM3.cpp.o.d"
  "/work/wt/tri/src/platform/dx/retained/Direct3DRMFrame3.cpp" "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRMFrame3.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRMFrame3.cpp.o.d"
  "/work/wt/tri/src/platform/dx/retained/Direct3DRMMesh.cpp" "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRMMesh.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRMMesh.cpp.o.d"
  "/work/wt/tri/src/platform/dx/retained/Direct3DRMMeshBuilder3.cpp" "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRMMeshBuilder3.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRMMeshBuilder3.cpp.o.d"
  "/work/wt/tri/src/platform/dx/retained/XFileReader.cpp" "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/XFileReader.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/XFileReader.cpp.o.d"
  "/work/wt/tri/src/platform/dx/retained/XScene.cpp" "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/XScene.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/XScene.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
