# Empty dependencies file for korva_models.
# This may be replaced when dependencies are built.
