# Empty dependencies file for korva_platform_dx.
# This may be replaced when dependencies are built.
