file(REMOVE_RECURSE
  "CMakeFiles/bench_com_invoke.dir/com_invoke.cpp.o"
  "CMakeFiles/bench_com_invoke.dir/com_invoke.cpp.o.d"
  "bench_com_invoke"
  "bench_com_invoke.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_com_invoke.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
