#include "ui/desktop.h"

#include <QApplication>
#include <QMessageBox>

#include "support/messages.h"
#include "support/platform.h"
#include "support/text.h"

namespace zephrant {

namespace {

QString Caption() {
    return QString::fromStdString(ProgramTitle());
}

std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon, const std::string& text,
                                     QWidget* owner) {
    // As the owner's child the box is its transient; Qt's hidden leader
    // window would be its owner otherwise, and task lists would show it.
    auto box = std::make_unique<QMessageBox>(icon, Caption(), QString::fromStdString(text),
                                             QMessageBox::Ok, owner);
    box->setTextFormat(Qt::PlainText);
    return box;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeInfoBox(const std::string& text, QWidget* owner) {
    if (text.empty()) {
        return nullptr;
    }
    // Qt breaks lines at the line feed alone.
    QString shown = QString::fromStdString(ExpandCRLF(text));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return MakeBox(QMessageBox::NoIcon, shown.toStdString(), owner);
}

std::unique_ptr<QMessageBox> MakeErrorBox(const std::string& message, QWidget* owner) {
    return MakeBox(QMessageBox::Critical, ErrorBoxText(message), owner);
}

void TQtDesktop::ShowInfo(const std::string& text) {
    if (auto box = MakeInfoBox(text, owner_)) {
        box->exec();
    }
}

void TQtDesktop::ShowError(const std::string& message) {
    MakeErrorBox(message, owner_)->exec();
}

void TQtDesktop::AutoStartSelf(bool enable) {
    zephrant::AutoStartSelf(enable);
}

void TQtDesktop::Beep() {
    QApplication::beep();
}

}  // namespace zephrant
