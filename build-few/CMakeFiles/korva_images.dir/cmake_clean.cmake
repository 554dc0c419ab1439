file(REMOVE_RECURSE
  "CMakeFiles/korva_images.dir/src/images/PCX.cpp.o"
  "CMakeFiles/korva_images.dir/src/images/PCX.cpp.o.d"
  "CMakeFiles/korva_images.dir/src/images/cDIBSection.cpp.o"
  "CMakeFiles/korva_images.dir/src/images/cDIBSection.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korva_images.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
