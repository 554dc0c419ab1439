# Empty compiler generated dependencies file for bench_x_load_irrlicht.
# This may be replaced when dependencies are built.
