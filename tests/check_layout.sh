#!/bin/bash
# The layout's promises, checked on the sources: the core (engine, settings,
# support) sees only the C++ library and what lies below it, the platform
# folders and the front ends stay apart.
set -u
cd "${1:?source folder}" || exit 2
status=0

# Prints the includes of the files under the folders given that match pattern.
includes() {
    local pattern=$1
    shift
    grep -rnE --include='*.h' --include='*.cpp' --include='*.in' "^#include ${pattern}" "$@"
}

refuse() {
    local why=$1 found
    shift
    found=$(includes "$@")
    if [ -n "$found" ]; then
        printf '%s:\n%s\n' "$why" "$found"
        status=1
    fi
}

core_tops=(engine settings support/*.h support/*.cpp ui/form)
refuse "the core outside a platform folder includes something beyond the C++ library" \
    '<([^>]*[./][^>]*)>' "${core_tops[@]}"
refuse "the core reaches up into a front end" '"ui/' engine settings support
refuse "the window's portable part uses a front end" '"ui/(qt|win32)/' ui/form
refuse "the window's portable part uses a platform folder" '"support/(posix|win32)/' ui/form
refuse "support reaches up" '"(engine|settings)/' support
refuse "the engine reaches up into the settings" '"settings/' engine
refuse "one platform folder uses the other" '"support/win32/' support/posix ui/qt
refuse "one platform folder uses the other" '"support/posix/' support/win32 ui/win32
refuse "the Qt front end uses the Windows one" '"ui/win32/' ui/qt
refuse "the Windows front end uses the Qt one" '"ui/qt/' ui/win32
exit $status
