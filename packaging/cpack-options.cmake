# Read by cpack before it writes a package. The archive's member times and the
# archive's own come from SOURCE_DATE_EPOCH; without it they would be the
# moment of packaging.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(
        COMMAND bash "${CPACK_ZEPHRANT_SOURCE_DIR}/packaging/source-date-epoch.sh"
                "${CPACK_ZEPHRANT_SOURCE_DIR}"
        OUTPUT_VARIABLE epoch
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(epoch MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    else()
        message(STATUS "Not a git checkout and no SOURCE_DATE_EPOCH: "
                       "the package's file times are the time of packaging")
    endif()
endif()
