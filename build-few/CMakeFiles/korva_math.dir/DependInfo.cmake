
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/tri/src/math/BoxTable.cpp" "CMakeFiles/korva_math.dir/src/math/BoxTable.cpp.o" "gcc" "CMakeFiles/korva_math.dir/src/math/BoxTable.cpp.o.d"
  "/work/wt/tri/src/math/GLOB.cpp" "CMakeFiles/korva_math.dir/src/math/GLOB.cpp.o" "gcc" "CMakeFiles/korva_math.dir/src/math/GLOB.cpp.o.d"
  "/work/wt/tri/src/math/VectorProcs.cpp" "CMakeFiles/korva_math.dir/src/math/VectorProcs.cpp.o" "gcc" "CMakeFiles/korva_math.dir/src/math/VectorProcs.cpp.o.d"
  "/work/wt/tri/src/math/cCOLLISION.cpp" "CMakeFiles/korva_math.dir/src/math/cCOLLISION.cpp.o" "gcc" "CMakeFiles/korva_math.dir/src/math/cCOLLISION.cpp.o.d"
  "/work/wt/tri/src/math/cMATH.cpp" "CMakeFiles/korva_math.dir/src/math/cMATH.cpp.o" "gcc" "CMakeFiles/korva_math.dir/src/math/cMATH.cpp.o.d"
  "/work/wt/tri/src/math/ztimer.cpp" "CMakeFiles/korva_math.dir/src/math/ztimer.cpp.o" "gcc" "CMakeFiles/korva_math.dir/src/math/ztimer.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
