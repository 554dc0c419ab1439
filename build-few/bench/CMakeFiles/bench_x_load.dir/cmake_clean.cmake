file(REMOVE_RECURSE
  "CMakeFiles/bench_x_load.dir/x_load.cpp.o"
  "CMakeFiles/bench_x_load.dir/x_load.cpp.o.d"
  "bench_x_load"
  "bench_x_load.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_x_load.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
