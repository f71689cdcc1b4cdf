#include "ui/qt/wayland_frames.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "support/posix/shared_library.h"

namespace zephrant {

namespace {

// The few calls of libwayland-client that listing the globals needs. The
// library is opened at run time, not linked: an X11 start never needs it,
// and on Wayland the platform plugin loads it anyway.
struct Proxy;
struct Interface;
using ConnectFn = Proxy*(const char*);
using MarshalFlagsFn = Proxy*(Proxy*, std::uint32_t, const Interface*, std::uint32_t, std::uint32_t,
                              ...);
using VersionFn = std::uint32_t(Proxy*);
using AddListenerFn = int(Proxy*, void (**)(), void*);
using RoundtripFn = int(Proxy*);
using ProxyFn = void(Proxy*);

// wl_display's request that makes the registry, which lists the globals.
constexpr std::uint32_t kGetRegistry = 1;
constexpr const char* kDecorationManager = "zxdg_decoration_manager_v1";

struct RegistryListener {
    void (*global)(void* data, Proxy* registry, std::uint32_t name, const char* interface,
                   std::uint32_t version);
    void (*globalRemove)(void* data, Proxy* registry, std::uint32_t name);
};

void OnGlobal(void* data, Proxy*, std::uint32_t, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, kDecorationManager) == 0) {
        *static_cast<bool*>(data) = true;
    }
}

void OnGlobalRemove(void*, Proxy*, std::uint32_t) {}

}  // namespace

bool CompositorDrawsFrames() {
    const SharedLibrary library("libwayland-client.so.0");
    ConnectFn* connect = nullptr;
    MarshalFlagsFn* marshal = nullptr;
    VersionFn* version = nullptr;
    AddListenerFn* addListener = nullptr;
    RoundtripFn* roundtrip = nullptr;
    ProxyFn* destroy = nullptr;
    ProxyFn* disconnect = nullptr;
    const Interface* registryInterface = nullptr;
    if (!library.Resolve("wl_display_connect", connect) ||
        !library.Resolve("wl_proxy_marshal_flags", marshal) ||
        !library.Resolve("wl_proxy_get_version", version) ||
        !library.Resolve("wl_proxy_add_listener", addListener) ||
        !library.Resolve("wl_display_roundtrip", roundtrip) ||
        !library.Resolve("wl_proxy_destroy", destroy) ||
        !library.Resolve("wl_display_disconnect", disconnect) ||
        !library.ResolveData("wl_registry_interface", registryInterface)) {
        return false;
    }
    const std::unique_ptr<Proxy, ProxyFn*> display(connect(nullptr), disconnect);
    if (!display) {
        return false;
    }
    const std::unique_ptr<Proxy, ProxyFn*> registry(
        marshal(display.get(), kGetRegistry, registryInterface, version(display.get()), 0, nullptr),
        destroy);
    if (!registry) {
        return false;
    }
    static const RegistryListener listener{OnGlobal, OnGlobalRemove};
    bool found = false;
    // The listener is a table of functions, as the protocol code lays it out.
    addListener(registry.get(),
                reinterpret_cast<void (**)()>(const_cast<RegistryListener*>(&listener)), &found);
    if (roundtrip(display.get()) < 0) {
        return false;
    }
    return found;
}

}  // namespace zephrant
