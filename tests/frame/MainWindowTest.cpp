// The main window's layout: geometry from the screen, status bar, centred shortcut panel, the
// texts of the menu; pictures of the main window and the logon dialog go to the temporary
// folder for a look.
#include "FrameTestSupport.h"

#include "components/ZQEditUnit.h"
#include "frame/EnrolFormUnit.h"
#include "frame/LogonFormUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/db/Query.h"
#include "platform/ui/Services.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Responder.h"

#include <QDir>
#include <cmath>

using namespace frametest;

namespace {

TEST(MainWindow, LayoutMenuAndPictures)
{
    testsupport::Responder guard;   // an unexpected box fails the test instead of waiting
    InitSessionGlobals();
    auto database = testsupport::TestDatabase::create(db::Backend::SQLite);
    ASSERT_TRUE(CreateSchema(database->database()));
    database->exec(QStringLiteral("INSERT INTO SYS_COMPANY_TABLE (COMPANY_ID, COMPANY_NAME) VALUES ('000001', '第一档案室')"));
    database->exec(QStringLiteral("UPDATE SYS_PROGRAM_TABLE SET PROGRAM_NAME = '案卷目录查询管理' WHERE COMPOSE_ID = 1 AND PROGRAM_ID = 3"));
    addUser(QStringLiteral("A01"), QStringLiteral("管理员"), QStringLiteral("pw"), true);
    ui::setApplicationTitle(QStringLiteral("档案管理系统"));
    TMainForm *main = ui::createForm<TMainForm>(nullptr);
    ASSERT_TRUE(main->StartedOk());
    // The window fits the screen's work area: maximised there, and no larger before it is shown.
    EXPECT_EQ(main->geometry(), ui::workArea());
    EXPECT_EQ(main->windowStateKind(), ui::WindowState::Maximized);
    EXPECT_EQ(MainClientWidth, ui::workArea().width());
    // The client area, below the menu bar: what child windows size themselves by.
    EXPECT_EQ(MainClientHeight, ui::workArea().height() - main->MainMenu->sizeHint().height());
    EXPECT_LT(MainClientHeight, main->height());
    EXPECT_EQ(main->ZQStatusBar->panelText(0), MainStatusText);
    EXPECT_EQ(main->ZQStatusBar->panelText(1), QDate::currentDate().toString(QStringLiteral("yyyy'年'MM'月'dd'日'")));
    // The detail term follows program (1, 3).
    EXPECT_EQ(DetailTitleName, QStringLiteral("案卷目录"));
    EXPECT_EQ(main->N1->caption(), QStringLiteral("案卷目录查询管理"));
    EXPECT_EQ(main->N35->caption(), QStringLiteral("案卷目录电子文档查询"));
    EXPECT_EQ(main->Label2->caption(), QStringLiteral("案卷目录电子文档查询管理"));
    EXPECT_EQ(DetailFileProgramName, QStringLiteral("档案明细电子文档查询"));
    const QStringList top{main->MenuArchive->caption(), main->SYSMENU->caption(), main->N9->caption()};
    EXPECT_EQ(top, (QStringList{"档案管理", "系统管理", "帮助[F1]"}));
    EXPECT_FALSE(main->N10->isVisible());
    EXPECT_EQ(main->EXITMENU->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));

    main->setGeometry(0, 0, 1033, 743);
    main->show();
    pump(20);
    EXPECT_EQ(main->caption(), QStringLiteral("第一档案室virizevid"));
    EXPECT_EQ(MainClientWidth, main->width());   // the client size follows the window
    const QRect show = main->PanelShow->rect();
    EXPECT_EQ(main->PanelArchives->pos(),
              QPoint(int(std::nearbyint((show.width() - 800) / 2.0)), int(std::nearbyint((show.height() - 580) / 2.0))));
    const QString folder = QDir::tempPath();
    EXPECT_TRUE(main->grab().save(folder + QStringLiteral("/frame-main.png")));

    TLogonForm *logon = ui::createForm<TLogonForm>(main);
    logon->show();
    pump(20);
    EXPECT_EQ(logon->UserIDBox->items(), QStringList{QStringLiteral("管理员")});
    EXPECT_TRUE(logon->grab().save(folder + QStringLiteral("/frame-logon.png")));
    logon->free();
    auto *enrol = ui::createForm<TEnrolForm>(nullptr);
    enrol->show();
    pump(20);
    EXPECT_TRUE(enrol->grab().save(folder + QStringLiteral("/frame-enrol.png")));
    EXPECT_FALSE(enrol->rect().intersects(enrol->ZQComboBox1->geometry().translated(enrol->Panel2->pos())));
    enrol->free();
    // Freeing the main window closes every data set of the program's database.
    db::Query elsewhere;
    elsewhere.setDatabaseName(DossaroSQLDataBase);
    elsewhere.sql().setText(QStringLiteral("SELECT * FROM SYS_USER_TABLE"));
    elsewhere.open();
    ui::setMainWindow(nullptr);
    main->free();
    EXPECT_FALSE(elsewhere.active());
}

TEST(MainWindow, FileServerHostOfServerNamesWithAPortOrAnInstance)
{
    testsupport::Responder guard;
    InitSessionGlobals();
    auto database = testsupport::TestDatabase::create(db::Backend::SQLite);
    ASSERT_TRUE(CreateSchema(database->database()));
    struct Case { const char *name; const char *address; const char *host; };
    const Case cases[] = {
        {"127.0.0.1:5433", "127.0.0.1:5433", "127.0.0.1"},
        {"localhost\\SQLEXPRESS", "127.0.0.1\\SQLEXPRESS", "127.0.0.1"},
        {"localhost", "127.0.0.1", "127.0.0.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerName = QString::fromUtf8(c.name);
        ServerAddress.clear();
        TMainForm *main = ui::createForm<TMainForm>(nullptr);
        EXPECT_EQ(ServerAddress, QString::fromUtf8(c.address));
        EXPECT_EQ(FileServerHostOf(ServerAddress), QString::fromUtf8(c.host));
        ui::setMainWindow(nullptr);
        main->free();
    }
}

TEST(MainWindow, SchemaUpgradeOfAnOlderDatabaseAndWorkstationNumbers)
{
    testsupport::Responder guard;
    InitSessionGlobals();
    auto database = testsupport::TestDatabase::create(db::Backend::SQLite);
    ASSERT_TRUE(CreateSchema(database->database()));
    // As an older version left it: no server table, no lend-name table, a staging row.
    database->exec(QStringLiteral("DROP TABLE ZQ_ARCHIVE_SERVER_TABLE"));
    database->exec(QStringLiteral("DROP TABLE ZQ_LEND_NAME_TABLE"));
    database->exec(QStringLiteral("INSERT INTO ZQ_TARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID) "
                                  "VALUES ('R1', 'G001', 'A1')"));
    database->exec(QStringLiteral("INSERT INTO ZQ_COMPUTER_ID_TABLE (COMPUTER_NAME, COMPUTER_ID) VALUES ('other', 7)"));
    ui::setApplicationTitle(QStringLiteral("档案管理系统"));
    TMainForm *main = ui::createForm<TMainForm>(nullptr);
    ASSERT_TRUE(main->StartedOk());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_SERVER_TABLE")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_LEND_NAME_TABLE")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_TARCHIVE_MASTER_TABLE")), 0);
    // A new computer gets the next number and keeps it.
    EXPECT_EQ(ComputerId, QStringLiteral("8"));
    main->ReadComputerId();
    EXPECT_EQ(ComputerId, QStringLiteral("8"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_COMPUTER_ID_TABLE")), 2);
    // The computer that would get 100 empties the table and gets 1.
    database->exec(QStringLiteral("DELETE FROM ZQ_COMPUTER_ID_TABLE"));
    database->exec(QStringLiteral("INSERT INTO ZQ_COMPUTER_ID_TABLE (COMPUTER_NAME, COMPUTER_ID) VALUES ('other', 99)"));
    main->ReadComputerId();
    EXPECT_EQ(ComputerId, QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_COMPUTER_ID_TABLE")), 1);
    ui::setMainWindow(nullptr);
    main->free();

    // The next start finds the server table and changes nothing.
    database->exec(QStringLiteral("INSERT INTO ZQ_TARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID) "
                                  "VALUES ('R1', 'G001', 'A1')"));
    main = ui::createForm<TMainForm>(nullptr);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_TARCHIVE_MASTER_TABLE")), 1);
    ui::setMainWindow(nullptr);
    main->free();
}

} // namespace
