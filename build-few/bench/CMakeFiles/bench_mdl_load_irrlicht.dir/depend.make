# Empty dependencies file for bench_mdl_load_irrlicht.
# This may be replaced when dependencies are built.
