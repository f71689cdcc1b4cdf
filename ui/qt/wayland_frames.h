#pragma once

// Whether the Wayland compositor draws the frames of windows itself.

namespace zephrant {

// True when the compositor offers server-side decorations (the
// xdg-decoration protocol). Asked on a short connection of its own before Qt
// starts; false when it cannot be asked.
bool CompositorDrawsFrames();

}  // namespace zephrant
