# Empty compiler generated dependencies file for bench_device_draws.
# This may be replaced when dependencies are built.
