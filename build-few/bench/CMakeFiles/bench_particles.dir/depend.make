# Empty dependencies file for bench_particles.
# This may be replaced when dependencies are built.
