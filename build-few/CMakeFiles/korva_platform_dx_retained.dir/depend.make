# Empty dependencies file for korva_platform_dx_retained.
# This may be replaced when dependencies are built.
