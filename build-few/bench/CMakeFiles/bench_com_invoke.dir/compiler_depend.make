# Empty compiler generated dependencies file for bench_com_invoke.
# This may be replaced when dependencies are built.
