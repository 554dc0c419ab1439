# Empty compiler generated dependencies file for bench_present.
# This may be replaced when dependencies are built.
