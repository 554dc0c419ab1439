file(REMOVE_RECURSE
  "CMakeFiles/korva_com.dir/src/com/Automation.cpp.o"
  "CMakeFiles/korva_com.dir/src/com/Automation.cpp.o.d"
  "CMakeFiles/korva_com.dir/src/com/Classes.cpp.o"
  "CMakeFiles/korva_com.dir/src/com/Classes.cpp.o.d"
  "CMakeFiles/korva_com.dir/src/com/Classes_engine.cpp.o"
  "CMakeFiles/korva_com.dir/src/com/Classes_engine.cpp.o.d"
  "CMakeFiles/korva_com.dir/src/com/Classes_math.cpp.o"
  "CMakeFiles/korva_com.dir/src/com/Classes_math.cpp.o.d"
  "CMakeFiles/korva_com.dir/src/com/Classes_models.cpp.o"
  "CMakeFiles/korva_com.dir/src/com/Classes_models.cpp.o.d"
  "CMakeFiles/korva_com.dir/src/com/Classes_scenery.cpp.o"
  "CMakeFiles/korva_com.dir/src/com/Classes_scenery.cpp.o.d"
  "CMakeFiles/korva_com.dir/src/com/Dispatch.cpp.o"
  "CMakeFiles/korva_com.dir/src/com/Dispatch.cpp.o.d"
  "CMakeFiles/korva_com.dir/src/com/Idl.cpp.o"
  "CMakeFiles/korva_com.dir/src/com/Idl.cpp.o.d"
  "CMakeFiles/korva_com.dir/src/com/Records.cpp.o"
  "CMakeFiles/korva_com.dir/src/com/Records.cpp.o.d"
  "CMakeFiles/korva_com.dir/src/com/Server.cpp.o"
  "CMakeFiles/korva_com.dir/src/com/Server.cpp.o.d"
  "CMakeFiles/korva_com.dir/src/com/TypeInfo.cpp.o"
  "CMakeFiles/korva_com.dir/src/com/TypeInfo.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korva_com.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
