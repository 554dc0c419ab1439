# Empty compiler generated dependencies file for bench_tds_load.
# This may be replaced when dependencies are built.
