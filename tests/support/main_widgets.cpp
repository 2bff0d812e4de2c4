#include <QApplication>
#include <gtest/gtest.h>

// One Qt application object for every test program; the platform is
// offscreen unless the caller chose another.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Asia/Manila");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuorvaneTests"));
    QApplication::setOrganizationName(QStringLiteral("QuorvaneTests"));
    return RUN_ALL_TESTS();
}
