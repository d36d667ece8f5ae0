// Main of every test program: an offscreen application, the settings and data folders moved to a
// throwaway place so that no test touches the user's own, then every test.
#include "platform/ui/Application.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // The offscreen screen is the 1024 x 768 the windows are laid out for (its own default is
    // 800 x 800, which the client's start would warn of).
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        QFile screen(home.path() + "/screen.json");
        if (screen.open(QIODevice::WriteOnly)) {
            screen.write(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": 1024, "height": 768,)"
                         R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            screen.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName().toLocal8Bit());
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    qputenv("DOSSARO_CONFIG_DIR", (home.path() + "/config").toLocal8Bit());
    qputenv("DOSSARO_DATA_DIR", (home.path() + "/data").toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
