file(REMOVE_RECURSE
  "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/BinaryFile.cpp.o"
  "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/BinaryFile.cpp.o.d"
  "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Environment.cpp.o"
  "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Environment.cpp.o.d"
  "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Error.cpp.o"
  "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Error.cpp.o.d"
  "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Numeric.cpp.o"
  "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Numeric.cpp.o.d"
  "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Random.cpp.o"
  "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Random.cpp.o.d"
  "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Text.cpp.o"
  "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Text.cpp.o.d"
  "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Variant.cpp.o"
  "CMakeFiles/korva_platform_runtime.dir/src/platform/runtime/Variant.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korva_platform_runtime.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
