# One commit gives the same bytes whoever builds it, in whatever folder and at
# whatever time: no folder path and no build time lands in a file we make.

# Paths in debug information and assertion messages: the sources as ".", the
# build folder as "build". GCC tries the last map first, so the build folder's
# wins when it lies inside the sources.
add_compile_options(
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)

# The PE header's time stamp would otherwise be the moment of linking.
if(MINGW)
    add_link_options(LINKER:--no-insert-timestamp)
endif()
