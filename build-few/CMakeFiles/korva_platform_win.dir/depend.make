# Empty dependencies file for korva_platform_win.
# This may be replaced when dependencies are built.
