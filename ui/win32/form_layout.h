#pragma once

// What the Windows window adds to the shared design (ui/form/design.h): the
// child window ids of the controls, and the interval field's split into an
// edit and its up and down buttons. No window is touched here.

#include <optional>

#include "ui/form/design.h"
#include "ui/form/layout.h"

namespace zephrant::win32 {

using form::kDesignDpi;
using form::ScaleToDpi;
using Bounds = form::Rect;

// Width of the up and down buttons at the right end of the interval field.
inline constexpr int kSpinButtonWidth = 17;

inline constexpr int kFirstControlId = 100;

constexpr int IdOf(form::ControlId control) {
    return kFirstControlId + static_cast<int>(control);
}

// Child window ids: one for each control of the design, in its order, and
// one more for the interval field's buttons.
enum ControlId : int {
    kIdIntervalLabel = IdOf(form::ControlId::lblInterval),
    kIdInterval = IdOf(form::ControlId::spnTime),  // spnTime's edit
    kIdRun = IdOf(form::ControlId::btnRun),
    kIdTargetLabel = IdOf(form::ControlId::lblPath),
    kIdTarget = IdOf(form::ControlId::edtPath),
    kIdAutoRun = IdOf(form::ControlId::btnAutoRun),
    kIdAbout = IdOf(form::ControlId::btnAbout),
    kIdStatusBar = IdOf(form::ControlId::StatBar),
    kIdBrowse = IdOf(form::ControlId::btnBrowse),
    kIdRunOnce = IdOf(form::ControlId::chkRunOnce),
    kIdStart = IdOf(form::ControlId::btnStart),
    kIdStop = IdOf(form::ControlId::btnStop),
    kIdReset = IdOf(form::ControlId::btnReset),
    kIdMakeNoise = IdOf(form::ControlId::chkMakeNoise),
    kIdHome = IdOf(form::ControlId::btnHome),
    kIdIntervalSpin = kFirstControlId + static_cast<int>(form::kControlCount),
};

constexpr ControlId ChildId(form::ControlId control) {
    return static_cast<ControlId>(IdOf(control));
}

// The design's control behind a child window id, if any: the interval
// field's buttons are part of the field.
constexpr std::optional<form::ControlId> DesignIdOf(int childId) {
    if (childId == kIdIntervalSpin) {
        return form::ControlId::spnTime;
    }
    if (childId < kFirstControlId ||
        childId >= kFirstControlId + static_cast<int>(form::kControlCount)) {
        return std::nullopt;
    }
    return static_cast<form::ControlId>(childId - kFirstControlId);
}

// The interval field's two parts within the field's bounds.
Bounds IntervalEditPart(const Bounds& field, int dpi);
Bounds IntervalSpinPart(const Bounds& field, int dpi);

}  // namespace zephrant::win32
