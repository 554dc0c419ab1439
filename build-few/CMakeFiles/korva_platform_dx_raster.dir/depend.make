# Empty dependencies file for korva_platform_dx_raster.
# This may be replaced when dependencies are built.
