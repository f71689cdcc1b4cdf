// Run on an X display: changes a shown window's title some hundred times,
// first without and then with ReleaseXlibRequests every 60 changes, as the
// main window does, and fails when the heap still grows with the titles.
// Exit 0: passed (or this Xlib keeps no records); 1: failed.

#include <malloc.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "ui/qt/xlib_requests.h"

namespace {

constexpr int kTitles = 600;
constexpr int kTitlesPerRelease = 60;

// Heap bytes in use after setting kTitles titles from a timer, as a
// countdown does, inside the event loop.
long long GrowthOverTitles(QWidget& window, bool release) {
    const long long before = static_cast<long long>(mallinfo2().uordblks);
    QTimer timer;
    int titles = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        window.setWindowTitle(QStringLiteral("Countdown %1").arg(titles));
        ++titles;
        if (release && titles % kTitlesPerRelease == 0) {
            zephrant::ReleaseXlibRequests();
        }
        if (titles == kTitles) {
            timer.stop();
            QApplication::quit();
        }
    });
    timer.start(10);
    QApplication::exec();
    return static_cast<long long>(mallinfo2().uordblks) - before;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QWidget window;
    window.resize(200, 100);
    window.show();
    QApplication::processEvents();
    const long long kept = GrowthOverTitles(window, false);
    zephrant::ReleaseXlibRequests();
    const long long released = GrowthOverTitles(window, true);
    std::printf("heap growth over %d titles: %lld bytes without release, %lld with\n", kTitles,
                kept, released);
    // Without release Xlib keeps a record of some 24 to 48 bytes per title
    // (about 25 KiB here); with it, a few records at most between two round
    // trips.
    return released < 8 * 1024 ? 0 : 1;
}
