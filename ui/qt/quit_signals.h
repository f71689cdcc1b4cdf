#pragma once

// SIGTERM, SIGINT and SIGHUP (a log-off, Ctrl+C, a closed terminal) turned
// into a Qt signal on the GUI thread, so the program can end its event loop
// and save its settings as if the window had been closed.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace zephrant {

class TQuitSignals final : public QObject {
    Q_OBJECT
  public:
    explicit TQuitSignals(QObject* parent = nullptr);
    ~TQuitSignals() override;
    TQuitSignals(const TQuitSignals&) = delete;
    TQuitSignals& operator=(const TQuitSignals&) = delete;

  signals:
    void Raised(int signalNumber);

  private:
    void Drain();

    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zephrant
