// The widget tests need one application object for the whole run.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char* argv[]) {
    // Never on the developer's own display, also when run by hand.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
