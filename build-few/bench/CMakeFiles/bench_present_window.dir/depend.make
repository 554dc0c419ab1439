# Empty dependencies file for bench_present_window.
# This may be replaced when dependencies are built.
