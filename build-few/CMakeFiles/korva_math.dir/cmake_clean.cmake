file(REMOVE_RECURSE
  "CMakeFiles/korva_math.dir/src/math/BoxTable.cpp.o"
  "CMakeFiles/korva_math.dir/src/math/BoxTable.cpp.o.d"
  "CMakeFiles/korva_math.dir/src/math/GLOB.cpp.o"
  "CMakeFiles/korva_math.dir/src/math/GLOB.cpp.o.d"
  "CMakeFiles/korva_math.dir/src/math/VectorProcs.cpp.o"
  "CMakeFiles/korva_math.dir/src/math/VectorProcs.cpp.o.d"
  "CMakeFiles/korva_math.dir/src/math/cCOLLISION.cpp.o"
  "CMakeFiles/korva_math.dir/src/math/cCOLLISION.cpp.o.d"
  "CMakeFiles/korva_math.dir/src/math/cMATH.cpp.o"
  "CMakeFiles/korva_math.dir/src/math/cMATH.cpp.o.d"
  "CMakeFiles/korva_math.dir/src/math/ztimer.cpp.o"
  "CMakeFiles/korva_math.dir/src/math/ztimer.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korva_math.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
