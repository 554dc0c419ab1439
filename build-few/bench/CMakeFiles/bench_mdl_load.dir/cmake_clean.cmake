file(REMOVE_RECURSE
  "CMakeFiles/bench_mdl_load.dir/mdl_load.cpp.o"
  "CMakeFiles/bench_mdl_load.dir/mdl_load.cpp.o.d"
  "bench_mdl_load"
  "bench_mdl_load.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_mdl_load.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
