# Empty dependencies file for korva_images.
# This may be replaced when dependencies are built.
