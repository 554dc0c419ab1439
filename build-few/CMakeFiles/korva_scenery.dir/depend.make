# Empty dependencies file for korva_scenery.
# This may be replaced when dependencies are built.
