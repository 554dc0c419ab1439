
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/tri/src/com/Automation.cpp" "CMakeFiles/korva_com.dir/src/com/Automation.cpp.o" "gcc" "CMakeFiles/korva_com.dir/src/com/Automation.cpp.o.d"
  "/work/wt/tri/src/com/Classes.cpp" "CMakeFiles/korva_com.dir/src/com/Classes.cpp.o" "gcc" "CMakeFiles/korva_com.dir/src/com/Classes.cpp.o.d"
  "/work/wt/tri/src/com/Classes_engine.cpp" "CMakeFiles/korva_com.dir/src/com/Classes_engine.cpp.o" "gcc" "CMakeFiles/korva_com.dir/src/com/Classes_engine.cpp.o.d"
  "/work/wt/tri/src/com/Classes_math.cpp" "CMakeFiles/korva_com.dir/src/com/Classes_math.cpp.o" "gcc" "CMakeFiles/korva_com.dir/src/com/Classes_math.cpp.o.d"
  "/work/wt/tri/src/com/Classes_models.cpp" "CMakeFiles/korva_com.dir/src/com/Classes_models.cpp.o" "gcc" "CMakeFiles/korva_com.dir/src/com/Classes_models.cpp.o.d"
  "/work/wt/tri/src/com/Classes_scenery.cpp" "CMakeFiles/korva_com.dir/src/com/Classes_scenery.cpp.o" "gcc" "CMakeFiles/korva_com.dir/src/com/Classes_scenery.cpp.o.d"
  "/work/wt/tri/src/com/Dispatch.cpp" "CMakeFiles/korva_com.dir/src/com/Dispatch.cpp.o" "gcc" "CMakeFiles/korva_com.dir/src/com/Dispatch.cpp.o.d"
  "/work/wt/tri/src/com/Idl.cpp" "CMakeFiles/korva_com.dir/src/com/Idl.cpp.o" "gcc" "CMakeFiles/korva_com.dir/src/com/Idl.cpp.o.d"
  "/work/wt/tri/src/com/Records.cpp" "CMakeFiles/korva_com.dir/src/com/Records.cpp.o" "gcc" "CMakeFiles/korva_com.dir/src/com/Records.cpp.o.d"
  "/work/wt/tri/src/com/Server.cpp" "CMakeFiles/korva_com.dir/src/com/Server.cpp.o" "gcc" "CMakeFiles/korva_com.dir/src/com/Server.cpp.o.d"
  "/work/wt/tri/src/com/TypeInfo.cpp" "CMakeFiles/korva_com.dir/src/com/TypeInfo.cpp.o" "gcc" "CMakeFiles/korva_com.dir/src/com/TypeInfo.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
