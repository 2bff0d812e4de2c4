#include <QCoreApplication>
#include <gtest/gtest.h>

#include "drain_events.h"
#include "private_home.h"

// The test main of the programs that test code below the widgets: an
// application object without a window system.
int main(int argc, char **argv)
{
    const qv::test::PrivateHome home;
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Asia/Manila");
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QuorvaneTests"));
    QCoreApplication::setOrganizationName(QStringLiteral("QuorvaneTests"));
    const int result = RUN_ALL_TESTS();
    qv::test::drainPostedEvents();
    return result;
}
