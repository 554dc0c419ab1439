# Empty compiler generated dependencies file for bench_terrain.
# This may be replaced when dependencies are built.
