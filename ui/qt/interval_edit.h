#pragma once

// The interval field: an integer field with up and down buttons that behaves
// like a plain edit underneath. Pasted text stays as typed; typed characters
// are filtered; stepping and leaving the field clamp into 3..10,000,000.

#include <QAbstractSpinBox>
#include <cstdint>
#include <functional>
#include <string>

namespace zephrant {

class TIntervalEdit final : public QAbstractSpinBox {
    Q_OBJECT
  public:
    explicit TIntervalEdit(QWidget* parent = nullptr);

    std::string Text() const;
    // The value as the field reads it: its text as integer text, 3 when it is
    // not an integer, otherwise as typed (even out of range).
    std::int32_t Value() const;
    // Clamps into the range and shows the value; a different text is a change.
    void SetValue(std::int32_t value);

    // The field's width, buttons included, at which its widest value shows
    // whole in its font, style and margins.
    int WidthForWidest() const;

    // The refusal sound; tests count it.
    void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

  signals:
    // Every change of the text, whether typed, pasted, stepped or set.
    void Changed();

  protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    bool AcceptsTypedText(const QString& text) const;

    std::function<void()> beep_;
};

}  // namespace zephrant
