# Empty dependencies file for korva_engine.
# This may be replaced when dependencies are built.
