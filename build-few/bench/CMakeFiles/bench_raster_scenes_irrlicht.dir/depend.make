# Empty dependencies file for bench_raster_scenes_irrlicht.
# This may be replaced when dependencies are built.
