file(REMOVE_RECURSE
  "CMakeFiles/bench_raster_scenes.dir/raster_scenes.cpp.o"
  "CMakeFiles/bench_raster_scenes.dir/raster_scenes.cpp.o.d"
  "bench_raster_scenes"
  "bench_raster_scenes.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_raster_scenes.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
