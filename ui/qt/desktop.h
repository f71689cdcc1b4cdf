#pragma once

// The message boxes, the beep and the auto-start registration that the
// window's handlers use, behind an interface so tests can record them.

#include <memory>
#include <string>

class QMessageBox;
class QWidget;

namespace zephrant {

class IDesktop {
  public:
    virtual ~IDesktop() = default;
    // The window the boxes belong to: they are transient for it and stay off
    // taskbars like it. Without one they stand alone.
    virtual void SetOwner(QWidget* owner) = 0;
    // A plain modal box with the text, CRLF tokens expanded; nothing for an
    // empty text. Returns when the user has closed it.
    virtual void ShowInfo(const std::string& text) = 0;
    // The error box for a failure that reached the window.
    virtual void ShowError(const std::string& message) = 0;
    virtual void AutoStartSelf(bool enable) = 0;
    virtual void Beep() = 0;
};

class TQtDesktop final : public IDesktop {
  public:
    void SetOwner(QWidget* owner) override { owner_ = owner; }
    void ShowInfo(const std::string& text) override;
    void ShowError(const std::string& message) override;
    void AutoStartSelf(bool enable) override;
    void Beep() override;

  private:
    QWidget* owner_ = nullptr;
};

// The boxes themselves, not yet shown; null for an empty info text. They are
// centred on the screen; an owner makes them its transients.
std::unique_ptr<QMessageBox> MakeInfoBox(const std::string& text, QWidget* owner = nullptr);
std::unique_ptr<QMessageBox> MakeErrorBox(const std::string& message, QWidget* owner = nullptr);

}  // namespace zephrant
