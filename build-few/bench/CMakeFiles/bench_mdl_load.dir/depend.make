# Empty dependencies file for bench_mdl_load.
# This may be replaced when dependencies are built.
