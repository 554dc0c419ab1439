
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/tri/src/platform/runtime/BinaryFile.cpp" "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/BinaryFile.cpp.o" "gcc" "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/BinaryFile.cpp.o.d"
  "/work/wt/tri/src/platform/runtime/Environment.cpp" "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Environment.cpp.o" "gcc" "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Environment.cpp.o.d"
  "/work/wt/tri/src/platform/runtime/Error.cpp" "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Error.cpp.o" "gcc" "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Error.cpp.o.d"
  "/work/wt/tri/src/platform/runtime/Numeric.cpp" "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Numeric.cpp.o" "gcc" "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Numeric.cpp.o.d"
  "/work/wt/tri/src/platform/runtime/Random.cpp" "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Random.cpp.o" "gcc" "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Random.cpp.o.d"
  "/work/wt/tri/src/platform/runtime/Text.cpp" "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Text.cpp.o" "gcc" "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Text.cpp.o.d"
  "/work/wt/tri/src/platform/runtime/Variant.cpp" "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Variant.cpp.o" "gcc" "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Variant.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
