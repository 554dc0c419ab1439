# Empty compiler generated dependencies file for bench_empty_frame.
# This may be replaced when dependencies are built.
