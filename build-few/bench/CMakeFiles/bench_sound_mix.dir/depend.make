# Empty dependencies file for bench_sound_mix.
# This may be replaced when dependencies are built.
