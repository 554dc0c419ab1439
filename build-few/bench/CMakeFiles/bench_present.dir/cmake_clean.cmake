file(REMOVE_RECURSE
  "CMakeFiles/bench_present.dir/present.cpp.o"
  "CMakeFiles/bench_present.dir/present.cpp.o.d"
  "bench_present"
  "bench_present.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_present.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
