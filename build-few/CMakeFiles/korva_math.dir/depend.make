# Empty dependencies file for korva_math.
# This may be replaced when dependencies are built.
