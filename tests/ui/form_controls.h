/*
 * Collects pointers to the main window's controls in one step, so that a test can use them as
 * plain members. FormControls looks each one up through Named, by type and object name, and
 * construction throws at the first one missing. The pointers are not owned and hold only as long
 * as the form's controls live.
 */
#pragma once

// The main window's controls as the tests reach them: by their names.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "ui/qt/interval_edit.h"

namespace zephrant::testing {

template <typename T>
T* Named(const QObject& parent, const char* name) {
    // The search covers children at any depth and needs both the name and the type to match: a
    // control renamed or changed to an unrelated class ends in the exception below, which names
    // it, instead of a null pointer in some later test step.
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        throw std::logic_error(std::string("no control ") + name);
    }
    return found;
}

struct FormControls {
    explicit FormControls(const QWidget& form)
        : spnTime(Named<TIntervalEdit>(form, "spnTime")),
          lblInterval(Named<QLabel>(form, "lblInterval")),
          btnRun(Named<QPushButton>(form, "btnRun")),
          edtPath(Named<QLineEdit>(form, "edtPath")),
          lblPath(Named<QLabel>(form, "lblPath")),
          btnAutoRun(Named<QPushButton>(form, "btnAutoRun")),
          btnAbout(Named<QPushButton>(form, "btnAbout")),
          Popup(Named<QMenu>(form, "Popup")),
          mnuExit(Named<QAction>(*Popup, "mnuExit")),
          mnuRun(Named<QAction>(*Popup, "mnuRun")),
          StatBar(Named<QStatusBar>(form, "StatBar")),
          btnBrowse(Named<QPushButton>(form, "btnBrowse")),
          chkRunOnce(Named<QCheckBox>(form, "chkRunOnce")),
          btnStart(Named<QPushButton>(form, "btnStart")),
          btnStop(Named<QPushButton>(form, "btnStop")),
          btnReset(Named<QPushButton>(form, "btnReset")),
          chkMakeNoise(Named<QCheckBox>(form, "chkMakeNoise")),
          btnHome(Named<QPushButton>(form, "btnHome")) {}

    TIntervalEdit* spnTime;
    QLabel* lblInterval;
    QPushButton* btnRun;
    QLineEdit* edtPath;
    QLabel* lblPath;
    QPushButton* btnAutoRun;
    QPushButton* btnAbout;
    // Must stay declared before mnuExit and mnuRun: members are initialized in the order of
    // declaration, and both actions are looked up inside *Popup.
    QMenu* Popup;
    QAction* mnuExit;
    QAction* mnuRun;
    QStatusBar* StatBar;
    QPushButton* btnBrowse;
    QCheckBox* chkRunOnce;
    QPushButton* btnStart;
    QPushButton* btnStop;
    QPushButton* btnReset;
    QCheckBox* chkMakeNoise;
    QPushButton* btnHome;
};

}  // namespace zephrant::testing
