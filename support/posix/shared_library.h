#pragma once

// A shared library opened on first use instead of linked: services that most
// runs never need should not cost every start their loading time and memory.

#include <type_traits>

namespace zephrant {

class SharedLibrary {
  public:
    // Loads the library of that file name (its soname, e.g. "libfoo.so.1")
    // with every symbol bound at once. A library that is missing or cannot be
    // loaded leaves the object empty; its functions then resolve to nothing.
    explicit SharedLibrary(const char* fileName);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool IsLoaded() const { return handle_ != nullptr; }

    // Points function at the library's function of that name; false, and
    // function null, when the library is empty or lacks it. Function is the
    // type of the declaration in the library's own header (via decltype), so
    // a call through it is checked like a call to the linked function.
    template <typename Function>
    bool Resolve(const char* name, Function*& function) const {
        static_assert(std::is_function_v<Function>, "resolve functions only");
        function = reinterpret_cast<Function*>(Address(name));
        return function != nullptr;
    }

    // Points object at the library's exported data of that name (such as a
    // table the library's own functions take); false, and null, as above.
    template <typename Object>
    bool ResolveData(const char* name, const Object*& object) const {
        object = static_cast<const Object*>(Address(name));
        return object != nullptr;
    }

  private:
    void* Address(const char* name) const;

    void* handle_;
};

// The functions a service needs from one library, loaded by the first call
// and kept until the process ends; null when the library or one of the
// functions is missing. Functions is a struct of function pointers with
//   static constexpr const char* kFileName;          // the library's soname
//   bool Resolve(const SharedLibrary& library);      // true when all are found
template <typename Functions>
const Functions* LoadOnFirstUse() {
    static const struct Loaded {
        SharedLibrary library{Functions::kFileName};
        Functions functions{};
        bool complete = functions.Resolve(library);
    } loaded;
    return loaded.complete ? &loaded.functions : nullptr;
}

}  // namespace zephrant
