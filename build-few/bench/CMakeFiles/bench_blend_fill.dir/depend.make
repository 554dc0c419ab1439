# Empty dependencies file for bench_blend_fill.
# This may be replaced when dependencies are built.
