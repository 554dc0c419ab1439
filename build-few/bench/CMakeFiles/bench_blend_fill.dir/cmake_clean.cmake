file(REMOVE_RECURSE
  "CMakeFiles/bench_blend_fill.dir/blend_fill.cpp.o"
  "CMakeFiles/bench_blend_fill.dir/blend_fill.cpp.o.d"
  "bench_blend_fill"
  "bench_blend_fill.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_blend_fill.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
