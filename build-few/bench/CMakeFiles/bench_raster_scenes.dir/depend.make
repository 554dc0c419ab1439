# Empty dependencies file for bench_raster_scenes.
# This may be replaced when dependencies are built.
