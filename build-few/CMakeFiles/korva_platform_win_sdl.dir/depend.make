# Empty dependencies file for korva_platform_win_sdl.
# This may be replaced when dependencies are built.
