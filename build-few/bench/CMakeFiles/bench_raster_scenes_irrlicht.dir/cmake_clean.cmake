file(REMOVE_RECURSE
  "CMakeFiles/bench_raster_scenes_irrlicht.dir/peers/raster_scenes_irrlicht.cpp.o"
  "CMakeFiles/bench_raster_scenes_irrlicht.dir/peers/raster_scenes_irrlicht.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_raster_scenes_irrlicht.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
