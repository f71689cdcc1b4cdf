#pragma once

// Tells when an X11 notification area comes or goes. The tray announces
// itself by owning a selection; the XFixes extension has the server report
// every change of that owner, so nobody has to poll for it.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <memory>

namespace zephrant {

class TX11TrayWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    // Nothing when the program does not talk to an X server or the server
    // lacks XFixes.
    static std::unique_ptr<TX11TrayWatch> Create();
    ~TX11TrayWatch() override;

    // Whether a tray owns the selection, as last reported.
    bool HasOwner() const { return hasOwner_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  signals:
    void Changed();

  private:
    TX11TrayWatch(std::uint8_t firstEvent, std::uint32_t root, std::uint32_t selection,
                  bool hasOwner);

    std::uint8_t firstEvent_;
    std::uint32_t root_;
    std::uint32_t selection_;
    bool hasOwner_;
};

}  // namespace zephrant
