#pragma once
// Shared by the documents tests: the archive schema on SQLite or on the PostgreSQL of ./test
// under the name the windows use, a second connection that stands for another workstation (the
// read-backs go through it), a real file server on a port of its own over the same database, a
// folder of local files, and small helpers that write archives, details, attachment rows and
// stored files.

#include "components/SelectItemFormUnit.h"
#include "components/ZQQueryUnit.h"
#include "documents/SelectArchivesMasterFileFormUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "lib/ZQThreadUnit.h"
#include "platform/db/Database.h"
#include "platform/net/Socket.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Desktops.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"
#include "tests/support/fileserver/FileServer.h"

#include "platform/ui/Controls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace documentstest {

inline void pump(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Answers an option chooser with the 1-based item.
inline void choose(testsupport::Responder &r, int item)
{
    r.form([item](QDialog *d) {
        auto *f = qobject_cast<TSelectItemForm *>(d);
        EXPECT_NE(f, nullptr);
        if (!f)
            return int(ui::mrCancel);
        f->RadioGroup->setItemIndex(item - 1);
        f->Button1->click();
        return int(ui::mrNone);
    });
}

// The list of the kind shown with the add right, as the archive window opens it: the current
// archive of masters owns it, or for the detail kinds the current detail of details.
inline TSelectAttachmentListForm *showList(TAttachmentKind kind, TZQQuery *masters, TZQQuery *details,
                                           TFileServerClient &client, TZQThread *progress = nullptr)
{
    auto *list = CreateAttachmentList(kind);
    if (AttachmentKindInfo(kind).Detail) {
        list->OwnerDataSet = details;
        list->MasterDataSet = masters;
    } else {
        list->OwnerDataSet = masters;
    }
    list->Query->QyMaster = masters;
    list->Rights[0] = 1;
    list->FileServerClient = &client;
    list->ProgressThread = progress;
    list->show();
    pump();
    return list;
}

// In a desktop: the client reaches the calling test's file server (its setting PORT).
inline void reachTestFileServer(TFileServerClient &client)
{
    ServerAddress = QStringLiteral("127.0.0.1");
    FileServerPort = testsupport::desktopSetting(QStringLiteral("PORT"));
    client.setReadTimeout(30000);
    client.setConnectTimeout(30000);
}

// The session of the tests' user 001 张明 on workstation 3.
inline void startSession()
{
    InitSessionGlobals();
    CurrentUserId = QStringLiteral("001");
    CurrentUserName = QStringLiteral("张明");
    CurrentDate = QStringLiteral("2024-05-06");
    ComputerId = QStringLiteral("3");
    DetailTitleName = QStringLiteral("档案明细资料");
    DetailFileProgramName = QStringLiteral("档案明细资料电子文档查询");
    ArchiveIdCaption = QStringLiteral("档案编号");
    ArchiveNameCaption = QStringLiteral("档案名称");
    DetailArchiveIdCaption = QStringLiteral("资料编号");
    DetailArchiveNameCaption = QStringLiteral("资料名称");
    ApplyProgramDateSettings();
}

class DocumentsTest : public ::testing::TestWithParam<db::Backend> {
public:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        startSession();
        scratch = testsupport::TestDatabase::create(GetParam());
        ASSERT_TRUE(CreateSchema(scratch->database()));
        other = scratch->connectAgain(QStringLiteral("OtherWorkstation"));
        exec(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                            "VALUES ('001', '张明', 'x', '是', '有效')"));
        IsSystemAdmin = true;
        ASSERT_TRUE(local.isValid());
    }
    void TearDown() override
    {
        server.reset();
        if (other)
            other->close();
        other.reset();
        scratch.reset();
    }

    // The rights of user 001 for a program of the archive group (1, programId); each right "是"
    // or "否" in the order add, manage (all categories), delete, browse, print, review, documents.
    void grant(int programId, const QString &rights = QStringLiteral("是是是是是是是"))
    {
        exec(QStringLiteral("DELETE FROM SYS_RIGHT_TABLE WHERE USE_ID = '001' AND COMPOSE_ID = 1 AND PROGRAM_ID = :P"),
             {{"P", programId}});
        QVariantMap p{{"P", programId}};
        for (int i = 0; i < 7; ++i)
            p.insert(QStringLiteral("R%1").arg(i), rights.mid(i, 1));
        exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, "
                            "DElETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) "
                            "VALUES ('001', 1, :P, :R0, :R1, :R2, :R3, :R4, :R5, :R6)"),
             p);
    }

    // A file server over the test database, published as the endpoint the client reaches.
    void startFileServer()
    {
        server = std::make_unique<testsupport::FileServer>();
        server->publish();
        client.setReadTimeout(5000);
        client.setConnectTimeout(5000);
    }

    void exec(const QString &sql, const QVariantMap &params = {}) { scratch->database().execute(sql, params); }
    QVariant value(const QString &sql, const QVariantMap &params = {}) { return other->queryValue(sql, params); }
    int count(const QString &table, const QString &where = {}, const QVariantMap &params = {})
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM ") + table
                         + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                     params)
            .toInt();
    }
    // The values of one column of a table's rows, in the order given.
    QStringList column(const QString &sql, const QVariantMap &params = {})
    {
        QStringList out;
        std::unique_ptr<db::Query> q = OpenAdoSql(*other, sql, SqlParams(params));
        for (q->first(); !q->eof(); q->next())
            out << q->fieldList().at(0)->asString();
        return out;
    }

    void archive(const QString &recordId, const QString &archiveId, const QString &name,
                 const QString &status = QStringLiteral("未审核"), const QString &typeId = QStringLiteral("001"))
    {
        exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                            "ARCHIVE_NAME, STATUS) VALUES (:R, :T, :I, :N, :S)"),
             {{"R", recordId}, {"T", typeId}, {"I", archiveId}, {"N", name}, {"S", status}});
    }
    void detail(const QString &archiveRecordId, const QString &detailRecordId, const QString &number,
                const QString &name)
    {
        exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                            "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME) VALUES (:A, :D, :I, :N)"),
             {{"A", archiveRecordId}, {"D", detailRecordId}, {"I", number}, {"N", name}});
    }
    void category(const QString &id, const QString &name, const QString &prior, int order)
    {
        exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                            "VALUES (:I, :N, :P, :O)"),
             {{"I", id}, {"N", name}, {"P", prior}, {"O", order}});
    }
    void user(const QString &id, const QString &name, bool system)
    {
        exec(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                            "VALUES (:I, :N, 'x', :S, '有效')"),
             {{"I", id}, {"N", name}, {"S", system ? QStringLiteral("是") : QStringLiteral("否")}});
    }
    void region(const QString &userId, const QString &typeId)
    {
        exec(QStringLiteral("INSERT INTO SYS_USER_REGION_RIGHT_TABLE (USE_ID, ARCHIVE_TYPE_ID) VALUES (:U, :T)"),
             {{"U", userId}, {"T", typeId}});
    }
    // A lending of an archive; an invalid date leaves its column empty.
    void lend(const QString &lendId, const QString &archiveRecordId, const QString &borrower, const QDate &lent,
              const QDate &limit = {}, const QDate &returned = {})
    {
        auto date = [](const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); };
        exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME, LEND_DATE, "
                            "RETURN_LIMIT_DATE, RETURN_DATE, CREATE_NAME) VALUES (:L, :A, :N, :D, :T, :R, '张明')"),
             {{"L", lendId}, {"A", archiveRecordId}, {"N", borrower}, {"D", date(lent)}, {"T", date(limit)},
              {"R", date(returned)}});
    }

    // An attachment row (table of the kind, owner column, its id column names by picture).
    void attachmentRow(const QString &table, const QString &owner, const QString &id, const QString &title,
                       const QVariant &order = {}, const QString &note = {})
    {
        const bool picture = table.contains(QLatin1String("PICTURE"));
        const QString what = picture ? QStringLiteral("PICTURE") : QStringLiteral("FILE");
        const QString ownerColumn = table.startsWith(QLatin1String("ZQ_D")) ? QStringLiteral("DETAIL_RECORD_ID")
                                                                           : QStringLiteral("ARCHIVE_RECORD_ID");
        exec(QStringLiteral("INSERT INTO %1 (%2, %3_RECORD_ID, %3_TITLE_NAME, %3_ORDER, NOTE) VALUES (:O, :I, :T, :K, :N)")
                 .arg(table, ownerColumn, what),
             {{"O", owner}, {"I", id}, {"T", title}, {"K", order}, {"N", note.isEmpty() ? QVariant() : QVariant(note)}});
    }

    // A local file of the given bytes in the test's folder.
    QString localFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(local.path()).filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }
    // Bytes that tell their file apart and cross several transfer blocks.
    static QByteArray bytesOf(const QString &seed, int size = 70000)
    {
        QByteArray out;
        const QByteArray s = seed.toUtf8();
        out.reserve(size);
        for (int i = 0; out.size() < size; ++i)
            out.append(char((s.at(i % s.size()) + i * 7) & 0xFF));
        return out;
    }
    // Stores bytes on the file server under the id, as an earlier upload did.
    void store(const QString &id, const QByteArray &bytes)
    {
        const QString path = localFile(QStringLiteral("stored-") + id, bytes);
        ASSERT_TRUE(FileServerSave(client, path, id));
    }
    QByteArray stored(const QString &id) const { return contents(server->path(id)); }
    bool isStored(const QString &id) const { return QFile::exists(server->path(id)); }

    // The archive window's query as the lists see it: status locking on, "未审核" editable.
    static std::unique_ptr<TZQQuery> archiveQuery()
    {
        auto q = std::make_unique<TZQQuery>();
        q->setObjectName(QStringLiteral("Query"));
        q->setDatabaseName(DossaroSQLDataBase);
        q->ActiveStatus = true;
        q->SetStatusEditValue(QStringLiteral("未审核"));
        q->sql().setText(QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"));
        q->open();
        return q;
    }
    std::unique_ptr<TZQQuery> detailQuery(const QString &archiveRecordId)
    {
        auto q = std::make_unique<TZQQuery>();
        q->setObjectName(QStringLiteral("Query"));
        q->setDatabaseName(DossaroSQLDataBase);
        SetSqlWithParams(*q, QStringLiteral("SELECT * FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = :A "
                                            "ORDER BY DETAIL_ARCHIVE_ID"),
                         {{QStringLiteral("A"), archiveRecordId}});
        q->open();
        return q;
    }

    std::unique_ptr<testsupport::TestDatabase> scratch;
    std::unique_ptr<db::Database> other;
    std::unique_ptr<testsupport::FileServer> server;
    TFileServerClient client;
    QTemporaryDir local;
};

inline std::string backendName(const ::testing::TestParamInfo<db::Backend> &info)
{
    return info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL";
}

} // namespace documentstest

#define DOCUMENTS_BOTH_BACKENDS(Suite)                                                            \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                    \
                             ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),     \
                             documentstest::backendName)
