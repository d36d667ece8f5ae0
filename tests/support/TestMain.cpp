// Main of every test program: an offscreen application, the settings and data folders moved to a
// throwaway place so that no test touches the user's own, then every test.
#include "platform/ui/Application.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("DOSSARO_CONFIG_DIR", (home.path() + "/config").toLocal8Bit());
    qputenv("DOSSARO_DATA_DIR", (home.path() + "/data").toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
