// Backup and restore on each backend: back up, change, restore and see the old data; a backup
// that fails keeps the previous file; a file that is no backup restores nothing.
#include "lib/BackupUnit.h"

#include "lib/SchemaUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "platform/db/Field.h"
#include "lib/ZQRegUnit.h"
#include "platform/settings/MachineSettings.h"
#include "platform/ui/Services.h"
#include "tests/support/DMUnitFixture.h"
#include "tests/support/Responder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace dmtest;

namespace {

const QString kBackupQuestion = QStringLiteral("必须在没有其他人员运行本软件的情况下，才能进行数据库备份，是否继续 ?");
const QString kRestoreQuestion = QStringLiteral("必须在没有其他人员运行本软件的情况下，才能进行数据库恢复，是否继续 ?");

class Backup : public BackendTest {
protected:
    // On the shared server the user is told before the restore that the other desktops'
    // connections end and come back.
    testsupport::Responder &othersReconnect(testsupport::Responder &r)
    {
        if (GetParam() == db::Backend::PostgreSQL)
            r.message(ui::mrOk, QStringLiteral("恢复数据库时，其他电脑上运行的本软件和文件服务器与数据库的连接会被断开，"
                                               "恢复完成后它们会自动重新连接数据库（它们那时正在保存的数据要重新保存）"));
        return r;
    }
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        {
            auto d = freshArchive();
            testsupport::Responder quiet;
            ASSERT_TRUE(CreateSchema(*d));
            d->execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID) "
                                      "VALUES ('001', '文书档案', 'G001')"));
            d->close();
        }
        testsupport::Responder quiet;
        new TDM();
        ASSERT_FALSE(DatabaseFailed);
        ASSERT_TRUE(m_folder.isValid());
        settings::RegistryKey key;
        ASSERT_TRUE(key.open(ZQRegistryKey));
        key.writeString(QStringLiteral("WDossaroData"), m_folder.path() + QLatin1Char('/'));
        CompanyName = QStringLiteral("某某/档案:馆");
    }

    db::Database &database() { return *DM->MainDatabase; }
    QStringList categories()
    {
        QStringList out;
        auto q = OpenSql(DossaroSQLDataBase, QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM ZQ_ARCHIVE_TYPE_TABLE "
                                                            "ORDER BY ARCHIVE_TYPE_ID"));
        for (; !q->eof(); q->next())
            out << q->fieldByName(QStringLiteral("ARCHIVE_TYPE_NAME")).asString();
        return out;
    }
    // Backs up with every question answered Yes; returns the backup file ("" when it failed).
    // The file is named by the time given (now when none is).
    QString backUp(bool expectSuccess = true, const QDateTime &when = {})
    {
        testsupport::Responder responder;
        responder.message(ui::mrYes, kBackupQuestion);
        responder.message(ui::mrYes);   // "是否备份文件保存到:" the stored folder
        responder.message(ui::mrOk);    // success or failure
        const bool ok = BackupDatabase(database(), when);
        EXPECT_EQ(ok, expectSuccess);
        const QString last = responder.messageTexts().value(2);
        if (!ok) {
            EXPECT_TRUE(last.startsWith(QStringLiteral("数据库备份过程发生错误,发生错误的原因可能是："))) << last.toStdString();
            return {};
        }
        EXPECT_TRUE(last.startsWith(QStringLiteral("数据库成功备份到："))) << last.toStdString();
        const QStringList files = QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        return files.isEmpty() ? QString() : m_folder.path() + QLatin1Char('/') + files.first();
    }
    QTemporaryDir m_folder;
};

TEST_P(Backup, RestoreBringsBackTheDataOfTheBackup)
{
    const QString file = backUp();
    ASSERT_FALSE(file.isEmpty());
    // The organisation's name with only the characters a file name may hold, then the time.
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("某某档案馆roveradu")));
    EXPECT_TRUE(file.endsWith(QStringLiteral("备份文件")));

    database().execute(QStringLiteral("DELETE FROM ZQ_ARCHIVE_TYPE_TABLE"));
    database().execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID) "
                                      "VALUES ('002', '会计档案', 'G001')"));
    ASSERT_EQ(categories(), QStringList{QStringLiteral("会计档案")});

    CurrentUserName = QStringLiteral("张三");
    IsSystemAdmin = true;
    testsupport::Responder responder;
    responder.message(ui::mrYes, kRestoreQuestion)
        .file(file)
        .message(ui::mrYes, QStringLiteral("如果进行恢复操作，备份文件以后进行的数据库操作的数据会丢失，是否用文件：\"") + file
                                + QStringLiteral("\" 恢复数据库 ?"));
    othersReconnect(responder)
        .message(ui::mrOk, QStringLiteral("数据库成功恢复,如果要恢复电子文件，将备份保存的电子文件复制到文件服务器里设置的"
                                          "目录下,现在请关闭软件再打开"));
    ASSERT_TRUE(RestoreDatabase(database()));
    EXPECT_TRUE(database().connected());
    EXPECT_EQ(categories(), QStringList{QStringLiteral("文书档案")});
    EXPECT_EQ(CurrentUserName, QStringLiteral("GZQThread.Close"));
    EXPECT_EQ(CurrentUserId, QStringLiteral("GZQThread.Close"));
    EXPECT_FALSE(IsSystemAdmin);
    // The restored database is whole: its schema is there and writable.
    database().execute(QStringLiteral("INSERT INTO SYS_ID_TABLE (NAME_ID, AUTO_ID) VALUES ('档案编号', '是')"));
    EXPECT_EQ(database().queryValue(QStringLiteral("SELECT COUNT(*) FROM SYS_PROGRAM_TABLE")).toInt(), 12);
}

TEST_P(Backup, AFailedBackupKeepsThePreviousFile)
{
    const QString file = backUp();
    ASSERT_FALSE(file.isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    database().execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID) "
                                      "VALUES ('002', '会计档案', 'G001')"));
    // The backup cannot be made: SQLite cannot copy inside an open transaction, and without its
    // dump tool no PostgreSQL backup can be written.
    const QByteArray path = qgetenv("PATH");
    if (GetParam() == db::Backend::SQLite)
        database().startTransaction();
    else
        qputenv("PATH", "/nonexistent");
    backUp(false);
    if (GetParam() == db::Backend::SQLite)
        database().rollback();
    else
        qputenv("PATH", path);
    // Same minute or not, the old file is there and unchanged, and nothing else was left.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_P(Backup, ASecondBackupInTheSameMinuteReplacesTheFirst)
{
    const QDateTime minute(QDate(2026, 3, 9), QTime(14, 25, 10));
    const QString first = backUp(true, minute);
    EXPECT_TRUE(first.endsWith(QStringLiteral("2026-03-09 14.25备份文件"))) << first.toStdString();
    database().execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID) "
                                      "VALUES ('002', '会计档案', 'G001')"));
    const QString second = backUp(true, minute.addSecs(40));
    ASSERT_EQ(second, first);
    // The file now holds the second state: restoring it shows both categories.
    testsupport::Responder responder;
    responder.message(ui::mrYes).file(second).message(ui::mrYes);
    othersReconnect(responder).message(ui::mrOk);
    ASSERT_TRUE(RestoreDatabase(database()));
    EXPECT_EQ(categories(), (QStringList{QStringLiteral("文书档案"), QStringLiteral("会计档案")}));
}

TEST_P(Backup, AFileThatIsNoBackupRestoresNothingAndEndsTheProgram)
{
    const QString junk = m_folder.path() + QStringLiteral("/junk");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a database backup\n");
    }
    testsupport::Responder responder;
    responder.message(ui::mrYes, kRestoreQuestion)
        .file(junk)
        .message(ui::mrYes);
    othersReconnect(responder)
        .message(ui::mrOk, QStringLiteral("数据库恢复过程发生错误,发生错误的原因可能是：\r\n1.有其他人员运行本软件。\r\n"
                                          "2.用于恢复数据库的文件是错误的。"));
    EXPECT_FALSE(RestoreDatabase(database()));
    EXPECT_TRUE(ui::terminated());
    // The archive database is as it was.
    auto d = archiveConnection(QStringLiteral("AfterFailedRestore"));
    EXPECT_EQ(d->queryValue(QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM ZQ_ARCHIVE_TYPE_TABLE")).toString(),
              QStringLiteral("文书档案"));
    d->close();
}

// Another connection open on the database during a restore (another workstation, the file
// server): the restore goes through, and that connection reads the restored data and writes
// into it afterwards. On SQLite the restore goes into the live database; on PostgreSQL it ends
// the other sessions of the database, and the connection opens a new one to the restored
// database at its next statement.
TEST_P(Backup, ARestoreWhileAnotherConnectionHoldsTheDatabase)
{
    const QString file = backUp();
    ASSERT_FALSE(file.isEmpty());
    database().execute(QStringLiteral("UPDATE ZQ_ARCHIVE_TYPE_TABLE SET ARCHIVE_TYPE_NAME = '会计档案'"));
    auto other = archiveConnection(QStringLiteral("SomeoneElse"));
    ASSERT_EQ(other->queryValue(QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM ZQ_ARCHIVE_TYPE_TABLE")).toString(),
              QStringLiteral("会计档案"));
    testsupport::Responder responder;
    responder.message(ui::mrYes, kRestoreQuestion).file(file).message(ui::mrYes);
    othersReconnect(responder).message(ui::mrOk);
    ASSERT_TRUE(RestoreDatabase(database())) << responder.messageTexts().join('|').toStdString();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(other->queryValue(QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM ZQ_ARCHIVE_TYPE_TABLE")).toString(),
              QStringLiteral("文书档案"));
    other->execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID) "
                                  "VALUES ('003', '科技档案', 'G001')"));
    other->close();
    EXPECT_EQ(categories(), (QStringList{QStringLiteral("文书档案"), QStringLiteral("科技档案")}));
}

TEST_P(Backup, AnsweringNoOrCancellingDoesNothing)
{
    testsupport::Responder responder;
    responder.message(ui::mrNo, kBackupQuestion);
    EXPECT_FALSE(BackupDatabase(database()));
    responder.message(ui::mrNo, kRestoreQuestion);
    EXPECT_FALSE(RestoreDatabase(database()));
    responder.message(ui::mrYes, kRestoreQuestion).cancelFile();
    EXPECT_FALSE(RestoreDatabase(database()));
    EXPECT_TRUE(database().connected());
    EXPECT_TRUE(QDir(m_folder.path()).isEmpty());
}

TEST_P(Backup, AStoredFolderThatNoLongerExistsMakesNoBackup)
{
    settings::RegistryKey key;
    ASSERT_TRUE(key.open(ZQRegistryKey));
    const QString gone = m_folder.path() + QStringLiteral("/gone/");
    key.writeString(QStringLiteral("WDossaroData"), gone);
    testsupport::Responder responder;
    responder.message(ui::mrYes, kBackupQuestion).message(ui::mrYes);
    responder.message(ui::mrOk);   // the path message
    EXPECT_FALSE(BackupDatabase(database()));
    EXPECT_TRUE(responder.messageTexts().value(2).endsWith(QStringLiteral("此路径不存在,不能保存数据备份文件")));
    EXPECT_TRUE(QDir(m_folder.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, Backup, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         BackendName());

TEST(BackupFileName, KeepsOnlyCharactersSafeInAFileName)
{
    const QDateTime when(QDate(2026, 12, 15), QTime(9, 30));
    struct Case { QString company, name; } cases[] = {
        {QStringLiteral("某某档案馆"), QStringLiteral("/b/某某档案馆roveradu2026-12-15 09.30备份文件")},
        {{}, QStringLiteral("/b/roveradu2026-12-15 09.30备份文件")},
        {QStringLiteral("../a\\b:c*d?e\"f<g>h|i\n"), QStringLiteral("/b/abcdefghiroveradu2026-12-15 09.30备份文件")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BackupFileName(QStringLiteral("/b/"), c.company, when).toStdString(), c.name.toStdString());
    EXPECT_EQ(BackupFileName(QStringLiteral("/b"), QStringLiteral("x"), when),
              QStringLiteral("/b/xroveradu2026-12-15 09.30备份文件"));
}

} // namespace
