# Empty dependencies file for korva_sound.
# This may be replaced when dependencies are built.
