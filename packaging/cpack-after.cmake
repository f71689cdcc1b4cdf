# Run by cpack once the package is written: the .deb's own members took their
# modes from the builder's umask too.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.deb$")
        execute_process(
            COMMAND python3 "${CPACK_ZEPHRANT_SOURCE_DIR}/packaging/deb_member_modes.py" "${package}"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
