# Empty dependencies file for bench_music_render.
# This may be replaced when dependencies are built.
