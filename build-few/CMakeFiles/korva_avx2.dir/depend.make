# Empty dependencies file for korva_avx2.
# This may be replaced when dependencies are built.
