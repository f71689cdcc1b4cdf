#include "ui/qt/desktop.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include "support/messages.h"
#include "support/platform.h"
#include "support/text.h"

namespace zephrant {

namespace {

QString Caption() {
    return QString::fromStdString(ProgramTitle());
}

// A box centred on the screen, as a parentless one is, yet the owner's
// transient: otherwise it would belong to Qt's hidden leader window and task
// lists would show it. A parent would centre it on the owner instead, and so
// would a transient parent set before the dialog has placed itself.
class TOwnedBox final : public QMessageBox {
  public:
    TOwnedBox(Icon icon, const QString& text, QWidget* owner)
        : QMessageBox(icon, Caption(), text, QMessageBox::Ok), owner_(owner) {}

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (owner_ != nullptr && windowHandle() != nullptr) {
            windowHandle()->setTransientParent(owner_->window()->windowHandle());
        }
    }

  private:
    QPointer<QWidget> owner_;
};

std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon, const std::string& text,
                                     QWidget* owner) {
    auto box = std::make_unique<TOwnedBox>(icon, QString::fromStdString(text), owner);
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
