# Empty dependencies file for korva_platform_win_forms.
# This may be replaced when dependencies are built.
