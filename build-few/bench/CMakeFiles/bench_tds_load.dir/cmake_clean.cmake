file(REMOVE_RECURSE
  "CMakeFiles/bench_tds_load.dir/tds_load.cpp.o"
  "CMakeFiles/bench_tds_load.dir/tds_load.cpp.o.d"
  "bench_tds_load"
  "bench_tds_load.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_tds_load.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
