#include "support/posix/shared_library.h"

#include <dlfcn.h>

namespace zephrant {

// RTLD_NODELETE: threads a library starts (GLib's workers, the sound
// server's mainloop) may outlive the last handle, as may its exit handlers,
// so its code stays mapped until the process ends.
SharedLibrary::SharedLibrary(const char* fileName)
    : handle_(dlopen(fileName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

void* SharedLibrary::Address(const char* name) const {
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace zephrant
