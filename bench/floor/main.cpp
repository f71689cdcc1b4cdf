// The floor for the benchmarks: the least a Qt 6 Widgets program does to show
// one small window, the size of the product's, and wait. Options add one cost
// of the product at a time, for diagnostics (none of them is the floor):
//   --text   one line of text in the window, so fonts are set up
//   --timer  a precise one-second timer that does nothing but count, the
//            least a countdown can cost: one wake-up per tick
//   --tick   the same timer also sets the window title, as a countdown does
//   --hide   the window hides half a second after it first shows, as the
//            product goes to the tray

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstring>

int main(int argc, char* argv[]) {
    bool text = false;
    bool timer = false;
    bool tick = false;
    bool hide = false;
    for (int i = 1; i < argc; ++i) {
        text = text || std::strcmp(argv[i], "--text") == 0;
        timer = timer || std::strcmp(argv[i], "--timer") == 0;
        tick = tick || std::strcmp(argv[i], "--tick") == 0;
        hide = hide || std::strcmp(argv[i], "--hide") == 0;
    }
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(384, 133);
    if (text) {
        new QLabel(QStringLiteral("Countdown in: 0d:1h:0m:0s"), &window);
    }
    QTimer ticker;
    int ticks = 0;
    if (timer || tick) {
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            if (tick) {
                window.setWindowTitle(QStringLiteral("Floor %1").arg(ticks));
            }
        });
        ticker.start(1000);
    }
    window.show();
    if (hide) {
        QTimer::singleShot(500, &window, &QWidget::hide);
    }
    return QApplication::exec();
}
