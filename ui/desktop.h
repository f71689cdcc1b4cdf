#pragma once

// The message boxes, the beep and the auto-start registration that the
// window's handlers use, behind an interface so tests can record them.

#include <memory>
#include <string>

class QMessageBox;

namespace zephrant {

class IDesktop {
  public:
    virtual ~IDesktop() = default;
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
    void ShowInfo(const std::string& text) override;
    void ShowError(const std::string& message) override;
    void AutoStartSelf(bool enable) override;
    void Beep() override;
};

// The boxes themselves, not yet shown; null for an empty info text.
std::unique_ptr<QMessageBox> MakeInfoBox(const std::string& text);
std::unique_ptr<QMessageBox> MakeErrorBox(const std::string& message);

}  // namespace zephrant
