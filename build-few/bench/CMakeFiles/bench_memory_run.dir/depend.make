# Empty dependencies file for bench_memory_run.
# This may be replaced when dependencies are built.
