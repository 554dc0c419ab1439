file(REMOVE_RECURSE
  "CMakeFiles/korva.dir/src/korva.cpp.o"
  "CMakeFiles/korva.dir/src/korva.cpp.o.d"
  "libkorva.pdb"
  "libkorva.so"
  "libkorva.so.1"
  "libkorva.so.1.3.0"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korva.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
