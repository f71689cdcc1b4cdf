// The program's entry: the application object, the main window and the event
// loop, and the ways out of it that still save the settings.

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/qt/app_icons.h"
#include "ui/qt/desktop.h"
#include "ui/qt/display_choice.h"
#include "ui/qt/quit_signals.h"
#include "ui/qt/session_bus.h"
#include "ui/qt/unit_main.h"

namespace zephrant {
namespace {

// Failures that reach the event loop end in the error box, not in a crash.
class TApplication final : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            MakeErrorBox(error.what())->exec();
        }
        return false;
    }
};

}  // namespace
}  // namespace zephrant

int main(int argc, char* argv[]) {
    using namespace zephrant;
    TDisplaySetup display;
    if (!display.Usable()) {
        return 1;
    }
    const TNoBusAutolaunch noBus;  // before anything in Qt looks for the bus
    TApplication app(argc, argv);
    // Only now: an X server that ends with its last client must never see
    // the trial connection leave before Qt's own has come.
    display.QtConnected();
    // The window often hides in the tray; only closing it ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ProgramIcon());
    // Lets docks and Wayland compositors match the window to its launcher.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZEPHRANT_APP_ID));
    TQuitSignals quitSignals;

    std::vector<std::string> ownVariables = display.OwnVariables();
    ownVariables.insert(ownVariables.end(), noBus.OwnVariables().begin(),
                        noBus.OwnVariables().end());
    auto form = std::make_unique<TMainForm>(PlatformParts(std::move(ownVariables)));
    QObject::connect(form.get(), &TMainForm::Closed, &app, [] { QApplication::exit(0); });
    QObject::connect(&quitSignals, &TQuitSignals::Raised, form.get(), [&form] { form->close(); });
    form->ShowOnStart();
    const int code = QApplication::exec();
    // The window is being destroyed from here on, and a failed save shows a
    // box whose event loop still delivers quit signals: one now ends that
    // box, and with it the program.
    QObject::disconnect(&quitSignals, nullptr, form.get(), nullptr);
    QObject::connect(&quitSignals, &TQuitSignals::Raised, &app, [] { QApplication::exit(0); });
    form.reset();  // FormDestroy saves the settings
    return code;
}
