# Empty dependencies file for korva_com.
# This may be replaced when dependencies are built.
