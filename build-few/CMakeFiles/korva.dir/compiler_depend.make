# Empty compiler generated dependencies file for korva.
# This may be replaced when dependencies are built.
