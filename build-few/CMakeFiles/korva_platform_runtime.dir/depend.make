# Empty dependencies file for korva_platform_runtime.
# This may be replaced when dependencies are built.
