# Empty dependencies file for bench_x_load.
# This may be replaced when dependencies are built.
