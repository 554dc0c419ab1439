# Empty dependencies file for korva_platform_dx_sound.
# This may be replaced when dependencies are built.
