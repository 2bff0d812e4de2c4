#include <QApplication>
#include <gtest/gtest.h>

#include "drain_events.h"
#include "private_home.h"

// One Qt application object for every test program; the platform is
// offscreen unless the caller chose another.
int main(int argc, char **argv)
{
    const qv::test::PrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Asia/Manila");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuorvaneTests"));
    QApplication::setOrganizationName(QStringLiteral("QuorvaneTests"));
    const int result = RUN_ALL_TESTS();
    qv::test::drainPostedEvents();
    return result;
}
