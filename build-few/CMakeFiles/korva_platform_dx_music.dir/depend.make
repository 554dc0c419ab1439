# Empty dependencies file for korva_platform_dx_music.
# This may be replaced when dependencies are built.
