// Copying a SQLite database into one that stays open elsewhere: the open connections read the
// copied data and keep writing into the database file; a copy that cannot be made leaves the
// target as it was.
#include "platform/db/SqliteCopy.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// A connection of its own to a database file, as another program holds one.
struct Connection {
    explicit Connection(const QString &path)
        : name(QStringLiteral("sqlite-copy-%1").arg(++count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
    }
    ~Connection()
    {
        QSqlDatabase::database(name).close();
        QSqlDatabase::removeDatabase(name);
    }
    bool exec(const QString &sql) { return QSqlQuery(QSqlDatabase::database(name)).exec(sql); }
    QStringList names()
    {
        QSqlQuery q(QSqlDatabase::database(name));
        q.exec(QStringLiteral("SELECT NAME FROM T ORDER BY NAME"));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QString name;
    static inline int count = 0;
};

} // namespace

TEST(SqliteCopy, TheOpenConnectionsGoOnWithTheCopiedData)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("backup.db")), target = dir.filePath(QStringLiteral("live.db"));
    {
        Connection s(source);
        ASSERT_TRUE(s.exec(QStringLiteral("CREATE TABLE T (NAME TEXT)")));
        ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO T VALUES ('备份')")));
    }
    Connection live(target), other(target);
    ASSERT_TRUE(live.exec(QStringLiteral("CREATE TABLE T (NAME TEXT)")));
    ASSERT_TRUE(live.exec(QStringLiteral("INSERT INTO T VALUES ('现在')")));
    ASSERT_EQ(other.names(), QStringList{QStringLiteral("现在")});

    ASSERT_TRUE(db::copySqliteInto(source, target));
    EXPECT_EQ(other.names(), QStringList{QStringLiteral("备份")});
    ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO T VALUES ('之后')")));
    Connection later(target);   // what the next start of a program finds in the file
    EXPECT_EQ(later.names(), (QStringList{QStringLiteral("之后"), QStringLiteral("备份")}));
}

TEST(SqliteCopy, ACopyThatCannotBeMadeLeavesTheTarget)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("backup.db")), target = dir.filePath(QStringLiteral("live.db"));
    {
        Connection s(source);
        ASSERT_TRUE(s.exec(QStringLiteral("CREATE TABLE T (NAME TEXT)")));
        ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO T VALUES ('备份')")));
    }
    Connection live(target);
    ASSERT_TRUE(live.exec(QStringLiteral("CREATE TABLE T (NAME TEXT)")));
    ASSERT_TRUE(live.exec(QStringLiteral("INSERT INTO T VALUES ('现在')")));

    // Another connection in the middle of a write: the copy waits for it, then gives up.
    ASSERT_TRUE(live.exec(QStringLiteral("BEGIN IMMEDIATE")));
    EXPECT_FALSE(db::copySqliteInto(source, target, 100));
    ASSERT_TRUE(live.exec(QStringLiteral("COMMIT")));
    EXPECT_EQ(live.names(), QStringList{QStringLiteral("现在")});

    // No source, or no target file.
    EXPECT_FALSE(db::copySqliteInto(dir.filePath(QStringLiteral("missing.db")), target));
    EXPECT_FALSE(db::copySqliteInto(source, dir.filePath(QStringLiteral("no/such/folder.db"))));
    EXPECT_EQ(live.names(), QStringList{QStringLiteral("现在")});
}
