file(REMOVE_RECURSE
  "CMakeFiles/korva_avx2.dir/src/platform/dx/raster/KernelsAvx2.cpp.o"
  "CMakeFiles/korva_avx2.dir/src/platform/dx/raster/KernelsAvx2.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korva_avx2.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
