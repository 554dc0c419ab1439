# Empty dependencies file for bench_worker_idle.
# This may be replaced when dependencies are built.
