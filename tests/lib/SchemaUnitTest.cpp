// The schema as created on each backend, read back from the database's own catalogue and
// compared with the lists of tables, columns, keys, indexes and seed rows written out below
// (taken from the schema description, not from the code that creates it).
#include "lib/SchemaUnit.h"

#include "tests/support/DMUnitFixture.h"
#include "tests/support/Responder.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

using namespace dmtest;

namespace {

// T <table> <pk name>(<pk columns>), then its columns "NAME TYPE [NN] [DEFAULT=x]" and foreign
// keys "FK name(cols)>table(cols)"; I <index> <table>(<columns>). Objects in creation order.
// NAME{a-b} stands for NAMEa .. NAMEb; @STAMPS20 / @STAMPS10 the four stamp columns with name
// columns of that width; @FIELDCONFIG, @GRID, @TEMPLATE, @RIGHTS the shared column sets.
const char *const kExpected = R"(
T ZQ_INTO_ARCHIVE_DETAIL_FIELD_TABLE PK_ZQ_INTO_ARCHIVE_DETAIL_FIELD_TABLE(TABLE_FIELD_NAME)
  TABLE_FIELD_NAME VARCHAR(30) NN
  EXCEL_FIELD_NAME VARCHAR(30) NN
  FIELD_ORDER INTEGER
T SYS_NEW_ID_TABLE PK_SYS_NEW_ID_TABLE(NAME_ID)
  NAME_ID VARCHAR(40) NN
  AUTO_ID VARCHAR(40)
T ZQ_ARCHIVE_SERVER_TABLE PK_ZQ_ARCHIVE_SERVER_TABLE(SERVER_ID)
  SERVER_ID VARCHAR(16) NN
  SERVER_PORT VARCHAR(10)
  SERVER_IP VARCHAR(20)
  SERVER_INTERNET_IP VARCHAR(20)
  SERVER_DIR VARCHAR(255)
T ZQ_INTO_ARCHIVE_SHOW_TABLE PK_ZQ_INTO_ARCHIVE_SHOW_TABLE(TEXT_FIELD1)
  TEXT_FIELD1 VARCHAR(50) NN
  TEXT_FIELD{2-16} VARCHAR(50)
  TEXT_FIELD{17-18} VARCHAR(160)
  @STAMPS20
T ZQ_INTO_ARCHIVE_FIELD_TABLE PK_ZQ_INTO_ARCHIVE_FIELD_TABLE(TABLE_FIELD_NAME)
  TABLE_FIELD_NAME VARCHAR(30) NN
  EXCEL_FIELD_NAME VARCHAR(30) NN
  FIELD_ORDER INTEGER
T ZQ_TARCHIVE_MASTER_TABLE PK_ZQ_TARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID)
  ARCHIVE_RECORD_ID VARCHAR(16) NN
  ARCHIVE_TYPE_ID VARCHAR(16) NN
  ARCHIVE_ID VARCHAR(30) NN
  ARCHIVE_NAME VARCHAR(180)
  DATE_FIELD{1-4} DATETIME
  TEXT_FIELD{1-16} VARCHAR(50)
  TEXT_FIELD{17-18} VARCHAR(160)
  TEXT_NOTE VARCHAR(255)
  NUMBER_FIELD{1-6} FLOAT
  ARCHIVE_PICTURE_DIR VARCHAR(255)
  ARCHIVE_FILE_DIR VARCHAR(255)
  @STAMPS20
I ZQ_TARCHIVE_MASTER_TABLE_INDEX ZQ_TARCHIVE_MASTER_TABLE(ARCHIVE_TYPE_ID,ARCHIVE_RECORD_ID,ARCHIVE_ID)
T SYS_ARCHIVE_FIELD_TABLE PK_SYS_ARCHIVE_FIELD_TABLE(FIELD_NAME)
  @FIELDCONFIG
T SYS_ARCHIVE_DETAIL_FIELD_TABLE PK_SYS_ARCHIVE_DETAIL_FIELD_TABLE(FIELD_NAME)
  @FIELDCONFIG
T SYS_SELECT_ARCHIVE_PICTURE_TABLE PK_SYS_SELECT_ARCHIVE_PICTURE_TABLE(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME)
  @GRID
T SYS_ARCHIVE_DBGRID_TABLE PK_SYS_ARCHIVE_DBGRID_TABLE(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME)
  @GRID
T SYS_SELECT_ARCHIVE_FILE_TABLE PK_SYS_SELECT_ARCHIVE_FILE_TABLE(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME)
  @GRID
T SYS_SELECT_ARCHIVE_DETAIL_FILE_TABLE PK_SYS_SELECT_ARCHIVE_DETAIL_FILE_TABLE(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME)
  @GRID
T SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE PK_SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME)
  @GRID
T SYS_ARCHIVE_DETAIL_TABLE PK_SYS_ARCHIVE_DETAIL_TABLE(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME)
  @GRID
T SYS_USER_REGION_RIGHT_TABLE PK_SYS_USER_REGION_RIGHT_TABLE(USE_ID,ARCHIVE_TYPE_ID)
  USE_ID VARCHAR(13) NN
  ARCHIVE_TYPE_ID VARCHAR(16) NN
  NOTE VARCHAR(40)
  EDIT_NAME VARCHAR(20)
  EDIT_DATE DATETIME
  CREATE_NAME VARCHAR(20)
  CREATE_DATE DATETIME DEFAULT=TODAY
T SYS_ARCHIVE_LEND_TABLE PK_SYS_ARCHIVE_LEND_TABLE(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME)
  @GRID
T SYS_QUERY_ARCHIVE_LEND_TABLE PK_SYS_QUERY_ARCHIVE_LEND_TABLE(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME)
  @GRID
T SYS_QUERY_ARCHIVE_DETAIL_TABLE PK_SYS_QUERY_ARCHIVE_DETAIL_TABLE(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME)
  @GRID
T SYS_PRINT_TABLE PK_SYS_PRINT_TABLE(PRINT_NAME)
  PRINT_NAME VARCHAR(80) NN
  TOP_MARGIN NUMERIC(6,2)
  BUTTOM_MARGIN NUMERIC(6,2)
  LEFT_MARGIN NUMERIC(6,2)
  RIGHT_MARGIN NUMERIC(6,2)
T SYS_PRINT_NAME_TABLE PK_SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_NAME)
  PRINT_INDEX VARCHAR(60) NN
  PRINT_NAME VARCHAR(80) NN
  PRINT_TYPE VARCHAR(2)
  PRINT_ID VARCHAR(16)
T SYS_PRINT_ARCHIVE_MASTER_TABLE PK_SYS_PRINT_ARCHIVE_MASTER_TABLE(PRINT_ID)
  @TEMPLATE
T SYS_PRINT_ARCHIVE_DETAIL_TABLE PK_SYS_PRINT_ARCHIVE_DETAIL_TABLE(PRINT_ID)
  @TEMPLATE
T SYS_PRINT_ARCHIVE_LEND_TABLE PK_SYS_PRINT_ARCHIVE_LEND_TABLE(PRINT_ID)
  @TEMPLATE
T SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE PK_SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE(PRINT_ID)
  @TEMPLATE
T SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE PK_SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE(PRINT_ID)
  @TEMPLATE
T ZQ_MARCHIVE_MASTER_FILE_TABLE PK_ZQ_MARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID)
  ARCHIVE_RECORD_ID VARCHAR(16) NN
  FILE_RECORD_ID VARCHAR(16) NN
  FILE_TITLE_NAME VARCHAR(255) NN
  FILE_ORDER INTEGER
  NOTE VARCHAR(255)
  @STAMPS20
I ZQ_MARCHIVE_MASTER_FILE_TABLE_INDEX ZQ_MARCHIVE_MASTER_FILE_TABLE(ARCHIVE_RECORD_ID)
T ZQ_DARCHIVE_MASTER_FILE_TABLE PK_ZQ_DARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID)
  DETAIL_RECORD_ID VARCHAR(16) NN
  FILE_RECORD_ID VARCHAR(16) NN
  FILE_TITLE_NAME VARCHAR(255) NN
  FILE_ORDER INTEGER
  NOTE VARCHAR(255)
  @STAMPS20
I ZQ_DARCHIVE_MASTER_FILE_TABLE_INDEX ZQ_DARCHIVE_MASTER_FILE_TABLE(DETAIL_RECORD_ID)
T ZQ_MARCHIVE_MASTER_PICTURE_TABLE PK_ZQ_MARCHIVE_MASTER_PICTURE_TABLE(PICTURE_RECORD_ID)
  ARCHIVE_RECORD_ID VARCHAR(16) NN
  PICTURE_RECORD_ID VARCHAR(16) NN
  PICTURE_TITLE_NAME VARCHAR(255) NN
  PICTURE_ORDER INTEGER
  NOTE VARCHAR(255)
  @STAMPS20
I ZQ_MARCHIVE_MASTER_PICTURE_TABLE_INDEX ZQ_MARCHIVE_MASTER_PICTURE_TABLE(ARCHIVE_RECORD_ID)
T ZQ_DARCHIVE_MASTER_PICTURE_TABLE PK_ZQ_DARCHIVE_MASTER_PICTURE_TABLE(PICTURE_RECORD_ID)
  DETAIL_RECORD_ID VARCHAR(16) NN
  PICTURE_RECORD_ID VARCHAR(16) NN
  PICTURE_TITLE_NAME VARCHAR(255) NN
  PICTURE_ORDER INTEGER
  NOTE VARCHAR(255)
  @STAMPS20
I ZQ_DARCHIVE_MASTER_PICTURE_TABLE_INDEX ZQ_DARCHIVE_MASTER_PICTURE_TABLE(DETAIL_RECORD_ID)
T ZQ_ARCHIVE_LEND_TABLE PK_ZQ_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID)
  LEND_ID VARCHAR(16) NN
  ARCHIVE_RECORD_ID VARCHAR(16) NN
  LEND_NAME VARCHAR(20)
  LEND_DATE DATETIME
  RETURN_LIMIT_DATE DATETIME
  RETURN_DATE DATETIME
  NOTE VARCHAR(80)
  @STAMPS20
T ZQ_ARCHIVE_MASTER_TABLE PK_ZQ_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID)
  ARCHIVE_RECORD_ID VARCHAR(16) NN
  ARCHIVE_TYPE_ID VARCHAR(16) NN
  ARCHIVE_ID VARCHAR(30) NN
  ARCHIVE_NAME VARCHAR(180)
  DATE_FIELD{1-4} DATETIME
  TEXT_FIELD{1-16} VARCHAR(50)
  TEXT_FIELD{17-18} VARCHAR(160)
  TEXT_NOTE VARCHAR(255)
  NUMBER_FIELD{1-6} FLOAT
  STATUS VARCHAR(8)
  VERIFY_NAME VARCHAR(20)
  VERIFY_DATE DATETIME
  @STAMPS20
I ZQ_ARCHIVE_MASTER_TABLE_INDEX ZQ_ARCHIVE_MASTER_TABLE(ARCHIVE_TYPE_ID,ARCHIVE_RECORD_ID,ARCHIVE_ID)
T ZQ_ARCHIVE_DETAIL_TABLE PK_ZQ_ARCHIVE_DETAIL_TABLE(DETAIL_RECORD_ID)
  ARCHIVE_RECORD_ID VARCHAR(16) NN
  DETAIL_RECORD_ID VARCHAR(16) NN
  DETAIL_ARCHIVE_ID VARCHAR(30) NN
  DETAIL_ARCHIVE_NAME VARCHAR(180)
  DETAIL_DATE_FIELD{1-4} DATETIME
  DETAIL_TEXT_FIELD{1-16} VARCHAR(50)
  DETAIL_TEXT_FIELD{17-18} VARCHAR(160)
  DETAIL_TEXT_NOTE VARCHAR(255)
  DETAIL_NUMBER_FIELD{1-6} FLOAT
  @STAMPS20
I ZQ_ARCHIVE_DETAIL_TABLE_INDEX ZQ_ARCHIVE_DETAIL_TABLE(ARCHIVE_RECORD_ID,DETAIL_RECORD_ID,DETAIL_ARCHIVE_ID)
T ZQ_LEND_NAME_TABLE PK_ZQ_LEND_NAME_TABLE(LEND_NAME)
  LEND_NAME VARCHAR(20) NN
  @STAMPS20
@PICKLISTS
T ZQ_ARCHIVE_NODE_NAME_TABLE PK_ZQ_ARCHIVE_NODE_NAME_TABLE(ORDER_ID,NODE_NAME)
  ORDER_ID INTEGER NN
  NODE_NAME VARCHAR(100) NN
  NOTE VARCHAR(80)
T ZQ_COMPUTER_ID_TABLE PK_ZQ_COMPUTER_ID_TABLE(COMPUTER_NAME)
  COMPUTER_NAME VARCHAR(40) NN
  COMPUTER_ID INTEGER NN
T SYS_ID_TABLE PK_SYS_ID_TABLE(NAME_ID)
  NAME_ID VARCHAR(40) NN
  AUTO_ID VARCHAR(2)
T ZQ_ARCHIVE_TYPE_TABLE PK_ZQ_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID)
  ARCHIVE_TYPE_ID VARCHAR(16) NN
  ARCHIVE_TYPE_NAME VARCHAR(20) NN
  PRIOR_ID VARCHAR(16) NN
  ORDER_ID INTEGER
  NOTE VARCHAR(40)
  @STAMPS20
I ZQ_ARCHIVE_TYPE_TABLE_INDEX ZQ_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID)
T SYS_COMPANY_TABLE PK_SYS_COMPANY_TABLE(COMPANY_ID)
  COMPANY_ID VARCHAR(6) NN
  COMPANY_NAME VARCHAR(40) NN
  COMPANY_ADDRESS VARCHAR(50)
  COMPANY_POSTCODE VARCHAR(10)
  COMPANY_PHONE VARCHAR(20)
  NOTES VARCHAR(40)
  @STAMPS10
T SYS_COMPOSE_TABLE PK_SYS_COMPOSE(COMPOSE_ID)
  COMPOSE_ID INT NN
  COMPOSE_NAME VARCHAR(30) NN
T SYS_PROGRAM_TABLE PK_SYS_PROGRAM_TABLE(COMPOSE_ID,PROGRAM_ID)
  COMPOSE_ID INT NN
  PROGRAM_ID INT NN
  PROGRAM_NAME VARCHAR(30) NN
  @RIGHTS
  FK FK_SYS_PROGRAM_TABLE_COMPOSE_ID(COMPOSE_ID)>SYS_COMPOSE_TABLE(COMPOSE_ID)
T SYS_USER_TABLE PK_SYS_USER_TABLE(USE_ID)
  USE_ID VARCHAR(6) NN
  USE_NAME VARCHAR(20) NN
  USE_PASSWORD VARCHAR(128) NN
  SYS_USER CHAR(2) NN DEFAULT=否
  STOP_RIGHT VARCHAR(4) NN DEFAULT=有效
  NOTE VARCHAR(30)
  @STAMPS10
T SYS_RIGHT_TABLE PK_SYS_RIGHT_TABLE(USE_ID,COMPOSE_ID,PROGRAM_ID)
  USE_ID VARCHAR(6) NN
  COMPOSE_ID INT NN
  PROGRAM_ID INT NN
  @RIGHTS
  VERIFY_NAME VARCHAR(10)
  VERIFY_DATE DATETIME
  @STAMPS10
  FK FK_SYS_RIGHT_TABLE_USE_ID(USE_ID)>SYS_USER_TABLE(USE_ID)
  FK FK_SYS_RIGHT_TABLE_PROGRAM_ID(COMPOSE_ID,PROGRAM_ID)>SYS_PROGRAM_TABLE(COMPOSE_ID,PROGRAM_ID)
I ZQ_ARCHIVE_LEND_TABLE_LEND_ID_INDEX ZQ_ARCHIVE_LEND_TABLE(LEND_ID)
)";

// Each pair is a placeholder and the columns it stands for, written in the same notation as
// kExpected and parted by "|". expectedObjects() puts them where the placeholder stood, so a group
// keeps its position between the other columns of a table. The replacement is made once: a
// placeholder inside a group would not be expanded.
const char *const kGroups[][2] = {
    {"@STAMPS20", "EDIT_NAME VARCHAR(20)|EDIT_DATE DATETIME|CREATE_NAME VARCHAR(20)|CREATE_DATE DATETIME"},
    {"@STAMPS10", "EDIT_NAME VARCHAR(10)|EDIT_DATE DATETIME|CREATE_NAME VARCHAR(10)|CREATE_DATE DATETIME"},
    {"@FIELDCONFIG", "FIELD_NAME VARCHAR(30) NN|FIELD_DISPLAY_NAME VARCHAR(20)|FIELD_TYPE VARCHAR(10)|"
                     "FIELD_WIDTH INTEGER|FIELD_DISPLAY_WIDTH INTEGER|FIELD_FIND_TYPE VARCHAR(10)|"
                     "FIELD_ORDER_TYPE VARCHAR(10)|FIELD_ORDER INTEGER|FIELD_ITERATION INTEGER"},
    {"@GRID", "USE_ID VARCHAR(16) NN|FORM_NAME VARCHAR(50) NN|DBGRID_NAME VARCHAR(20) NN|"
              "FIELD_NAME VARCHAR(40) NN|FIELD_WIDTH INTEGER|FIELD_ORDER INTEGER"},
    {"@TEMPLATE", "PRINT_ID VARCHAR(16) NN|PRINT_TABLE IMAGE"},
    {"@RIGHTS", "ADD_RIGHT CHAR(2) DEFAULT=否|EDIT_RIGHT CHAR(2) DEFAULT=否|DELETE_RIGHT CHAR(2) DEFAULT=否|"
                "BROWSE_RIGHT CHAR(2) DEFAULT=否|PRINT_RIGHT CHAR(2) DEFAULT=否|"
                "VERIFY_RIGHT CHAR(2) DEFAULT=否|CURRENCY_RIGHT CHAR(2) DEFAULT=否"},
};

// Seed rows of the program table, in creation order; "-" = the column default.
const char *const kPrograms[][10] = {
    {"1", "1", "档案类别资料录入编辑", "是", "-", "-", "是", "是", "否", "-"},
    {"1", "2", "档案资料录入编辑管理", "是", "是", "-", "是", "是", "是", "是"},
    {"1", "3", "档案明细资料查询管理", "否", "是", "-", "是", "是", "否", "是"},
    {"1", "4", "档案电子文档查询管理", "否", "是", "-", "是", "是", "否", "否"},
    {"1", "5", "档案明细电子文档查询", "否", "是", "-", "是", "是", "否", "否"},
    {"1", "6", "档案借阅记录查询管理", "否", "是", "-", "是", "是", "否", "是"},
    {"1", "7", "档案借阅管理", "是", "-", "-", "是", "是", "否", "-"},
    {"1", "8", "EXCEL资料导入管理", "是", "是", "-", "是", "否", "是", "否"},
    {"1", "9", "单位名称录入编辑", "是", "-", "-", "是", "否", "否", "-"},
    {"2", "1", "数据备份管理", "否", "-", "-", "是", "否", "否", "-"},
    {"2", "2", "过时数据删除", "否", "-", "-", "是", "否", "否", "-"},
    {"2", "3", "数据库连接参数设置", "否", "-", "-", "是", "否", "否", "-"},
};

// Used for both sides of the comparison. In an expected column defaultValue is the plain text or
// the word TODAY; in a column read from a catalogue it is the expression as the backend shows it.
// Empty means that there is no default.
struct Column {
    QString name, type, defaultValue;
    bool notNull = false;
};
struct Object {
    bool isIndex = false;
    QString name, table, keyName;
    QStringList keyColumns;      // primary key, or the index's columns
    QList<Column> columns;
    QStringList foreignKeys;     // "name(cols)>table(cols)"
};

// Turns kExpected into objects in three passes: the pick list tables are written out, then the
// column groups, then the lines are parsed. The pick lists must come first, because their blocks
// contain @STAMPS20, which only the second pass resolves. The order of the result is the creation
// order that the test compares.
QList<Object> expectedObjects()
{
    QStringList picked;
    for (const QString &line : QString::fromUtf8(kExpected).split(QLatin1Char('\n'))) {
        if (line.trimmed() != QLatin1String("@PICKLISTS")) {
            picked << line;
            continue;
        }
        // Each round adds three lines, and arg() fills all the %1 of a line. For k = 5 they
        // describe ZQ_TEXT_FIELD5_TABLE with the key PK_ZQ_TEXT_FIELD5_TABLE on TEXT_FIELD5,
        // followed by the four stamp columns.
        for (int k = 1; k <= 18; ++k)
            picked << QStringLiteral("T ZQ_TEXT_FIELD%1_TABLE PK_ZQ_TEXT_FIELD%1_TABLE(TEXT_FIELD%1)").arg(k)
                   << QStringLiteral("  TEXT_FIELD%1 VARCHAR(50) NN").arg(k) << QStringLiteral("  @STAMPS20");
        // The numbers are listed because 11 comes before 10 here. The objects are compared in
        // creation order, so a counting loop would make the order check fail.
        for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10, 12, 13, 14, 15, 16, 17, 18})
            picked << QStringLiteral("T ZQ_DETAIL_TEXT_FIELD%1_TABLE PK_ZQ_DETAIL_TEXT_FIELD%1_TABLE(DETAIL_TEXT_FIELD%1)").arg(k)
                   << QStringLiteral("  DETAIL_TEXT_FIELD%1 VARCHAR(50) NN").arg(k) << QStringLiteral("  @STAMPS20");
    }
    QStringList lines;
    for (const QString &line : picked) {
        // Set when a placeholder was replaced, so that the placeholder line itself is not passed
        // on and parsed as a column.
        bool group = false;
        for (const auto &g : kGroups)
            if (line.trimmed() == QLatin1String(g[0])) {
                for (const QString &c : QString::fromUtf8(g[1]).split(QLatin1Char('|')))
                    lines << QStringLiteral("  ") + c;
                group = true;
            }
        if (!group)
            lines << line;
    }
    // Splits a numbered column such as TEXT_FIELD{2-16} into TEXT_FIELD, 2 and 16. The pattern is
    // anchored at both ends, so a plain column name does not match and is taken as it stands.
    static const QRegularExpression range(QStringLiteral("^(\\w+)\\{(\\d+)-(\\d+)\\}$"));
    static const QRegularExpression keyed(QStringLiteral("^(\\w+)\\((.*)\\)$"));
    QList<Object> out;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList w = line.split(QLatin1Char(' '));
        if (w[0] == QLatin1String("T") || w[0] == QLatin1String("I")) {
            Object o;
            o.isIndex = w[0] == QLatin1String("I");
            o.name = w[1];
            const auto m = keyed.match(w[2]);
            o.keyColumns = m.captured(2).split(QLatin1Char(','));
            if (o.isIndex)
                o.table = m.captured(1);
            else
                o.table = o.name, o.keyName = m.captured(1);
            out.append(o);
        } else if (w[0] == QLatin1String("FK")) {
            // Foreign keys and columns belong to the object opened last, so a T line has to come
            // before them; last() must not be called on an empty list.
            out.last().foreignKeys << w[1];
        } else {
            Column c;
            c.type = w[1];
            // The words after the type may come in any order. "DEFAULT=" is 8 characters long, so
            // mid(8) leaves just the value: "DEFAULT=否" gives 否.
            for (int i = 2; i < w.size(); ++i) {
                if (w[i] == QLatin1String("NN"))
                    c.notNull = true;
                else if (w[i].startsWith(QLatin1String("DEFAULT=")))
                    c.defaultValue = w[i].mid(8);
            }
            const auto m = range.match(w[0]);
            if (m.hasMatch()) {
                // Both ends of the range are included: DATE_FIELD{1-4} DATETIME adds DATE_FIELD1
                // to DATE_FIELD4. They are copies of the same column with only the name changed,
                // so type, NN and default apply to all of them.
                for (int k = m.captured(2).toInt(); k <= m.captured(3).toInt(); ++k) {
                    c.name = m.captured(1) + QString::number(k);
                    out.last().columns.append(c);
                }
            } else {
                c.name = w[0];
                out.last().columns.append(c);
            }
        }
    }
    return out;
}

// ------------------------------------------------------------------------------------------
// The catalogue, read with the backend's own means.

QList<QStringList> rows(QSqlDatabase conn, const QString &sql, const QVariantList &binds = {})
{
    // The whole result is collected before returning. That lets a caller loop over the rows and
    // run further queries on the same connection, as readSqlite() does, without an outer query
    // still being read.
    QSqlQuery q(conn);
    // Has to be set before the query is executed. The rows are read once from first to last, so
    // the driver need not keep them for going back.
    q.setForwardOnly(true);
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void. A
    // failing statement marks the test as failed and prints the SQL, and the caller goes on with
    // an empty list.
    EXPECT_TRUE(q.prepare(sql)) << sql.toStdString() << q.lastError().text().toStdString();
    // Bound by position: the first value goes to the first "?" of the statement.
    for (const QVariant &v : binds)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << sql.toStdString() << q.lastError().text().toStdString();
    QList<QStringList> out;
    while (q.next()) {
        QStringList r;
        // NULL becomes an empty string. The readers rely on this: a column without a default ends
        // up with an empty defaultValue.
        for (int i = 0; i < q.record().count(); ++i)
            r << q.value(i).toString();
        out << r;
    }
    return out;
}

// The declared type as the schema description writes it, from what the backend reports.
QString partType(QString t)
{
    // The steps depend on their order. Upper case comes first because the COLLATE pattern is
    // case-sensitive, and the collation must go while there are still spaces to find it by.
    // "varchar(20) collate nocase" becomes VARCHAR(20), and "NUMERIC(6, 2)" becomes NUMERIC(6,2).
    t = t.toUpper().trimmed();
    t.remove(QRegularExpression(QStringLiteral("\\s+COLLATE\\s+\\w+")));
    // The description uses both INT and INTEGER for the same type; with one spelling on both sides
    // of the comparison the difference does not count.
    if (t == QLatin1String("INT"))
        return QStringLiteral("INTEGER");
    return t.remove(QLatin1Char(' '));
}

// How a type of the description shows in the backend's catalogue: both backends keep fixed-width
// text as text of the same width, SQLite calls images BLOB.
QString onBackend(const QString &type, db::Backend backend)
{
    // Applied to the expected type only. CHAR(2) becomes VARCHAR(2), while VARCHAR(20) does not
    // start with "CHAR(" and stays as it is.
    QString t = partType(type);
    if (t.startsWith(QLatin1String("CHAR(")))
        t = QStringLiteral("VAR") + t;
    if (t == QLatin1String("IMAGE") && backend == db::Backend::SQLite)
        t = QStringLiteral("BLOB");
    return t;
}

// What both readers deliver, so that one test can check either backend. Names are in upper case
// throughout, since the backends may report them in another case than the description.
struct Catalogue {
    QStringList order;                       // "T name" / "I name", creation order
    QMap<QString, QList<Column>> columns;    // by upper-case table
    QMap<QString, QString> pkName;
    QMap<QString, QStringList> pkColumns;
    QMap<QString, QStringList> foreignKeys;  // "name(cols)>table(cols)" (SQLite: without name)
    QMap<QString, QPair<QString, QStringList>> indexes;   // index -> table, columns
};

Catalogue readSqlite(QSqlDatabase conn)
{
    Catalogue c;
    for (const QStringList &r : rows(conn, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                                          "ORDER BY rowid"))) {
        // SQLite keeps names starting with sqlite_ for itself, among them the automatic indexes
        // behind primary keys. They are not in the expected list and would upset the order check.
        if (r[1].startsWith(QLatin1String("sqlite_")))
            continue;
        const QString name = r[1].toUpper();
        if (r[0] == QLatin1String("table")) {
            c.order << QStringLiteral("T ") + name;
            QStringList pk;
            // The pk value is 0 for a column outside the primary key, otherwise its position in
            // the key counted from 1. The map sorts by that position, so the columns come out in
            // key order even where the table declares them in another order.
            QMap<int, QString> pkByPos;
            for (const QStringList &col : rows(conn, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk "
                                                                    "FROM pragma_table_info(?)"), {r[1]})) {
                Column cc;
                cc.name = col[0].toUpper();
                cc.type = partType(col[1]);
                // SQLite reports a key column as nullable unless NOT NULL was written out for it.
                // The expected list marks the key columns NN, so being part of the key counts as
                // not null here.
                cc.notNull = col[2] == QLatin1String("1") || col[4].toInt() > 0;
                cc.defaultValue = col[3];
                c.columns[name] << cc;
                if (col[4].toInt() > 0)
                    pkByPos[col[4].toInt()] = cc.name;
            }
            c.pkColumns[name] = pkByPos.values();
            static const QRegularExpression pkRe(QStringLiteral("CONSTRAINT\\s+(\\w+)\\s+PRIMARY\\s+KEY"),
                                                 QRegularExpression::CaseInsensitiveOption);
            c.pkName[name] = pkRe.match(r[3]).captured(1).toUpper();
            // A foreign key over several columns comes as several rows with the same id, ordered
            // by seq. They are gathered by id as "from>to" pairs and joined afterwards: the two
            // rows of the program key of SYS_RIGHT_TABLE become
            // "(COMPOSE_ID,PROGRAM_ID)>SYS_PROGRAM_TABLE(COMPOSE_ID,PROGRAM_ID)".
            QMap<int, QStringList> fk;
            QMap<int, QString> fkTable;
            for (const QStringList &f : rows(conn, QStringLiteral("SELECT id, \"table\", \"from\", \"to\" FROM "
                                                                  "pragma_foreign_key_list(?) ORDER BY id, seq"),
                                             {r[1]})) {
                fk[f[0].toInt()] << f[2].toUpper() + QLatin1Char('>') + f[3].toUpper();
                fkTable[f[0].toInt()] = f[1].toUpper();
            }
            for (auto it = fk.begin(); it != fk.end(); ++it) {
                QStringList from, to;
                for (const QString &p : *it)
                    from << p.section(QLatin1Char('>'), 0, 0), to << p.section(QLatin1Char('>'), 1, 1);
                c.foreignKeys[name] << QStringLiteral("(%1)>%2(%3)").arg(from.join(QLatin1Char(',')),
                                                                         fkTable[it.key()], to.join(QLatin1Char(',')));
            }
        } else if (r[0] == QLatin1String("index")) {
            c.order << QStringLiteral("I ") + name;
            QStringList cols;
            for (const QStringList &i : rows(conn, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                                             {r[1]}))
                cols << i[0].toUpper();
            // r[2] is tbl_name, the table the index belongs to; for an index row it differs from
            // the object's own name.
            c.indexes[name] = {r[2].toUpper(), cols};
        }
    }
    return c;
}

// Five queries fill the catalogue: the order, the columns, the width checks, the keys and the
// indexes. The width checks must follow the columns, because they complete types already stored.
// Names are raised to upper case in the SQL, as PostgreSQL folds unquoted names to lower case.
// Indexes that back a constraint are left out of the order, since the description lists only those
// created by a statement of their own.
Catalogue readPostgres(QSqlDatabase conn)
{
    Catalogue c;
    // Creation order: object ids grow as objects are made in a new database.
    for (const QStringList &r : rows(conn, QStringLiteral(
             "SELECT CASE WHEN k.relkind = 'r' THEN 'T' ELSE 'I' END, upper(k.relname) FROM pg_class k "
             "JOIN pg_namespace n ON n.oid = k.relnamespace WHERE n.nspname = 'public' AND "
             "(k.relkind = 'r' OR (k.relkind = 'i' AND NOT EXISTS (SELECT 1 FROM pg_constraint x "
             "WHERE x.conindid = k.oid))) ORDER BY k.oid")))
        c.order << r[0] + QLatin1Char(' ') + r[1];
    // Sorted by ordinal_position, because the test compares the columns one by one by their
    // position.
    for (const QStringList &r : rows(conn, QStringLiteral(
             "SELECT upper(table_name), upper(column_name), data_type, udt_name, character_maximum_length, "
             "numeric_precision, numeric_scale, is_nullable, column_default FROM information_schema.columns "
             "WHERE table_schema = 'public' ORDER BY table_name, ordinal_position"))) {
        Column cc;
        cc.name = r[1];
        const QString udt = r[3];
        // udt_name holds PostgreSQL's internal type names, which are translated here to the words
        // of the description: bpchar is CHAR(n), int4 INTEGER, float8 FLOAT, bytea an image. An
        // unknown type keeps its own name in upper case, so that the failed comparison shows what
        // was found.
        if (udt == QLatin1String("varchar"))
            cc.type = QStringLiteral("VARCHAR(%1)").arg(r[4]);
        else if (udt == QLatin1String("bpchar"))
            cc.type = QStringLiteral("CHAR(%1)").arg(r[4]);
        else if (udt == QLatin1String("citext"))
            cc.type = QStringLiteral("CITEXT");   // the width is in the GBK width check, below
        else if (udt == QLatin1String("timestamp"))
            cc.type = QStringLiteral("DATETIME");
        else if (udt == QLatin1String("int4"))
            cc.type = QStringLiteral("INTEGER");
        else if (udt == QLatin1String("float8"))
            cc.type = QStringLiteral("FLOAT");
        else if (udt == QLatin1String("numeric"))
            cc.type = QStringLiteral("NUMERIC(%1,%2)").arg(r[5], r[6]);
        else if (udt == QLatin1String("bytea"))
            cc.type = QStringLiteral("IMAGE");
        else
            cc.type = udt.toUpper();
        cc.notNull = r[7] == QLatin1String("NO");
        // This is an expression and not the bare value, for example '否'::citext; defaultText()
        // reduces it when it is compared.
        cc.defaultValue = r[8];
        c.columns[r[0]] << cc;
    }
    // Widths of the case-insensitive text columns live in their GBK width checks.
    for (const QStringList &r : rows(conn, QStringLiteral(
             "SELECT upper(t.relname), upper(x.conname), pg_get_constraintdef(x.oid) FROM pg_constraint x "
             "JOIN pg_class t ON t.oid = x.conrelid WHERE x.contype = 'c'"))) {
        // Taken by reference, as the type is changed in place. A check belongs to a column by its
        // name: STATUS_GBK_WIDTH gives the width of STATUS. A citext column without such a check
        // keeps the type CITEXT and so fails the type comparison.
        for (Column &cc : c.columns[r[0]]) {
            if (cc.type == QLatin1String("CITEXT") && r[1] == cc.name + QStringLiteral("_GBK_WIDTH")) {
                // Finds the number after "<=", with or without an opening bracket before it: a
                // check ending in "<= 8)" gives 8, hence VARCHAR(8).
                static const QRegularExpression n(QStringLiteral("<=\\s*\\(?(\\d+)"));
                const QString width = n.match(r[2]).captured(1);
                cc.type = (r[2].contains(QLatin1String("bpchar"), Qt::CaseInsensitive) ? QStringLiteral("CHAR(%1)")
                                                                                       : QStringLiteral("VARCHAR(%1)"))
                              .arg(width);
            }
        }
    }
    // conkey and confkey are arrays of column numbers in key order. WITH ORDINALITY numbers their
    // elements, so string_agg can join the names in that order and not in table order. The join to
    // the referenced table is a LEFT JOIN because a primary key has none and would otherwise drop
    // out.
    for (const QStringList &r : rows(conn, QStringLiteral(
             "SELECT upper(t.relname), upper(x.conname), x.contype, "
             "(SELECT string_agg(upper(a.attname), ',' ORDER BY k.ord) FROM unnest(x.conkey) WITH ORDINALITY "
             " k(att, ord) JOIN pg_attribute a ON a.attrelid = x.conrelid AND a.attnum = k.att), "
             "upper(f.relname), "
             "(SELECT string_agg(upper(a.attname), ',' ORDER BY k.ord) FROM unnest(x.confkey) WITH ORDINALITY "
             " k(att, ord) JOIN pg_attribute a ON a.attrelid = x.confrelid AND a.attnum = k.att) "
             "FROM pg_constraint x JOIN pg_class t ON t.oid = x.conrelid LEFT JOIN pg_class f ON f.oid = x.confrelid "
             "WHERE x.contype IN ('p', 'f')"))) {
        if (r[2] == QLatin1String("p")) {
            c.pkName[r[0]] = r[1];
            c.pkColumns[r[0]] = r[3].split(QLatin1Char(','));
        } else {
            c.foreignKeys[r[0]] << QStringLiteral("%1(%2)>%3(%4)").arg(r[1], r[3], r[4], r[5]);
        }
    }
    // Primary key indexes are excluded here, as the keys were already read from the constraints.
    // The column names are again put together in index order.
    for (const QStringList &r : rows(conn, QStringLiteral(
             "SELECT upper(i.relname), upper(t.relname), (SELECT string_agg(upper(a.attname), ',' ORDER BY k.ord) "
             "FROM unnest(x.indkey::int2[]) WITH ORDINALITY k(att, ord) JOIN pg_attribute a ON a.attrelid = t.oid "
             "AND a.attnum = k.att) FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON "
             "t.oid = x.indrelid JOIN pg_namespace n ON n.oid = t.relnamespace WHERE n.nspname = 'public' "
             "AND NOT x.indisprimary")))
        c.indexes[r[0]] = {r[1], r[2].split(QLatin1Char(','))};
    return c;
}

Catalogue readCatalogue(db::Database &database)
{
    // Any backend other than SQLite is read with the PostgreSQL queries; a third one would need
    // its own reader and a branch here.
    return database.backend() == db::Backend::SQLite ? readSqlite(database.connection())
                                                     : readPostgres(database.connection());
}

// The default as the backend shows it, reduced to the text it stores: '否'::citext -> 否.
QString defaultText(const QString &shown)
{
    // Takes the first quoted text. A default without quotes, such as a number or a function call,
    // is returned unchanged.
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    const auto m = quoted.match(shown);
    return m.hasMatch() ? m.captured(1) : shown;
}

// Adds nothing to BackendTest but a suite name, so that the instantiation below applies to the
// tests of this file.
class SchemaTest : public BackendTest {};

// Creates the schema in a new database and compares it with the description: first the order of
// all objects, then each table or index in detail, and last the seed rows. A failed ASSERT ends
// the whole test, so the objects after it are not checked in that run.
TEST_P(SchemaTest, CreatesEveryTableColumnKeyIndexAndSeedRowInOrder)
{
    auto database = freshArchive();
    // Set up before CreateSchema() runs, so that it can tell afterwards whether anything was
    // shown. A successful creation has to stay silent.
    testsupport::Responder responder;
    ASSERT_TRUE(CreateSchema(*database));
    EXPECT_TRUE(responder.shown().isEmpty());

    const QList<Object> expected = expectedObjects();
    // 78 tables and 9 indexes. 42 of the tables are written out in kExpected and the other 36 come
    // from @PICKLISTS, 18 for each of its two loops. The check guards the parsing above: a lost
    // line would otherwise just mean that less is compared.
    ASSERT_EQ(expected.size(), 87);
    const Catalogue cat = readCatalogue(*database);

    QStringList expectedOrder;
    for (const Object &o : expected)
        expectedOrder << (o.isIndex ? QStringLiteral("I ") : QStringLiteral("T ")) + o.name;
    // Compared as one text with a line for each object, so that a failure shows which lines are
    // missing, added or moved.
    EXPECT_EQ(cat.order.join(QLatin1Char('\n')).toStdString(), expectedOrder.join(QLatin1Char('\n')).toStdString());

    for (const Object &o : expected) {
        SCOPED_TRACE(o.name.toStdString());
        if (o.isIndex) {
            ASSERT_TRUE(cat.indexes.contains(o.name));
            EXPECT_EQ(cat.indexes[o.name].first, o.table);
            EXPECT_EQ(cat.indexes[o.name].second, o.keyColumns);
            continue;
        }
        const QList<Column> got = cat.columns.value(o.name);
        // Must be an ASSERT: the loop below uses one index for both lists and would run past the
        // end of the shorter one.
        ASSERT_EQ(got.size(), o.columns.size());
        for (int i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(o.columns[i].name.toStdString());
            EXPECT_EQ(got[i].name, o.columns[i].name);
            EXPECT_EQ(got[i].type.toStdString(), onBackend(o.columns[i].type, GetParam()).toStdString());
            EXPECT_EQ(got[i].notNull, o.columns[i].notNull);
            // Three cases: no default expected, today's date, or a fixed text. The backends word
            // the current date differently, so for TODAY it is enough that the expression mentions
            // now, date or time; the next test checks the value it really produces.
            if (o.columns[i].defaultValue.isEmpty())
                EXPECT_TRUE(got[i].defaultValue.isEmpty()) << got[i].defaultValue.toStdString();
            else if (o.columns[i].defaultValue == QLatin1String("TODAY"))
                EXPECT_TRUE(got[i].defaultValue.contains(QLatin1String("now"), Qt::CaseInsensitive)
                            || got[i].defaultValue.contains(QLatin1String("date"), Qt::CaseInsensitive)
                            || got[i].defaultValue.contains(QLatin1String("time"), Qt::CaseInsensitive))
                    << got[i].defaultValue.toStdString();
            else
                EXPECT_EQ(defaultText(got[i].defaultValue), o.columns[i].defaultValue);
        }
        EXPECT_EQ(cat.pkColumns.value(o.name), o.keyColumns);
        if (GetParam() == db::Backend::PostgreSQL) {
            EXPECT_EQ(cat.pkName.value(o.name).toStdString(), o.keyName.toStdString());
            // The catalogue query gives no order for the constraints, so both lists are sorted
            // before they are compared.
            QStringList fks = cat.foreignKeys.value(o.name), want = o.foreignKeys;
            fks.sort();
            want.sort();
            EXPECT_EQ(fks, want);
        } else {
            // SQLite keeps constraint names only in the statement text and foreign keys unnamed.
            if (o.name != QLatin1String("ZQ_LEND_NAME_TABLE")) {
                EXPECT_EQ(cat.pkName.value(o.name).toStdString(), o.keyName.toStdString());
            }
            // Cuts the name off the expected key, from the start up to the first bracket:
            // "FK_SYS_PROGRAM_TABLE_COMPOSE_ID(COMPOSE_ID)>SYS_COMPOSE_TABLE(COMPOSE_ID)" becomes
            // "(COMPOSE_ID)>SYS_COMPOSE_TABLE(COMPOSE_ID)", the form readSqlite() builds.
            QStringList unnamed;
            for (const QString &fk : o.foreignKeys)
                unnamed << fk.mid(fk.indexOf(QLatin1Char('(')));
            QStringList fks = cat.foreignKeys.value(o.name);
            fks.sort();
            unnamed.sort();
            EXPECT_EQ(fks, unnamed);
        }
    }

    // Seed rows.
    const auto composes = rows(database->connection(),
                               QStringLiteral("SELECT COMPOSE_ID, COMPOSE_NAME FROM SYS_COMPOSE_TABLE ORDER BY COMPOSE_ID"));
    // An ASSERT, as the two rows are accessed by index right after it.
    ASSERT_EQ(composes.size(), 2);
    EXPECT_EQ(composes[0], (QStringList{QStringLiteral("1"), QStringLiteral("档案管理")}));
    EXPECT_EQ(composes[1], (QStringList{QStringLiteral("2"), QStringLiteral("系统管理")}));
    const auto programs = rows(database->connection(), QStringLiteral(
        "SELECT COMPOSE_ID, PROGRAM_ID, PROGRAM_NAME, ADD_RIGHT, EDIT_RIGHT, DELETE_RIGHT, BROWSE_RIGHT, "
        "PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT FROM SYS_PROGRAM_TABLE ORDER BY COMPOSE_ID, PROGRAM_ID"));
    ASSERT_EQ(programs.size(), 12);
    // The query sorts by the two key columns, which is also the order of kPrograms, so row i
    // belongs to entry i. A "-" is expected as 否, the default of the right columns: the row must
    // contain the default although the list does not spell it out.
    for (int i = 0; i < 12; ++i) {
        QStringList want;
        for (const char *v : kPrograms[i])
            want << (QString::fromUtf8(v) == QLatin1String("-") ? QStringLiteral("否") : QString::fromUtf8(v));
        EXPECT_EQ(programs[i].join(QLatin1Char('|')).toStdString(), want.join(QLatin1Char('|')).toStdString());
    }
    database->close();
}

// Checks by use what the test above only reads from the catalogue: defaults are filled in, foreign
// keys are enforced, and widths are counted in GBK bytes.
TEST_P(SchemaTest, KeysDefaultsAndWidthsHoldOnTheCreatedTables)
{
    auto database = freshArchive();
    testsupport::Responder responder;
    ASSERT_TRUE(CreateSchema(*database));

    // A region right inserted without CREATE_DATE gets the server's date at midnight.
    database->execute(QStringLiteral("INSERT INTO SYS_USER_REGION_RIGHT_TABLE (USE_ID, ARCHIVE_TYPE_ID) "
                                     "VALUES ('U1', '001')"));
    const QDateTime created = database->queryValue(
        QStringLiteral("SELECT CREATE_DATE FROM SYS_USER_REGION_RIGHT_TABLE")).toDateTime();
    EXPECT_EQ(created.time(), QTime(0, 0));
    // One day of difference is allowed, because midnight may pass between the insert and this
    // line, and the server may be in another time zone.
    EXPECT_LE(qAbs(created.date().daysTo(QDate::currentDate())), 1);

    // A user who still has rights cannot be deleted; the rights go first.
    database->execute(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD) VALUES ('0001', "
                                     "'张三', 'x')"));
    // No WHERE is needed: the seed rows go only to the compose and program tables, so the user
    // just inserted is the only one.
    EXPECT_EQ(database->queryValue(QStringLiteral("SELECT SYS_USER FROM SYS_USER_TABLE")).toString(),
              QStringLiteral("否"));
    EXPECT_EQ(database->queryValue(QStringLiteral("SELECT STOP_RIGHT FROM SYS_USER_TABLE")).toString(),
              QStringLiteral("有效"));
    // Program 2 of compose 1 is one of the seed rows, so this insert satisfies both foreign keys,
    // and the delete below can only fail because of the user's rights.
    database->execute(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID) VALUES ('0001', 1, 2)"));
    // Written as try and catch because the error code matters as well: any other error, such as a
    // faulty statement, must not pass for a refused delete. value(0) gives an empty entry if the
    // list has none, so the comparison fails without a crash.
    try {
        database->execute(QStringLiteral("DELETE FROM SYS_USER_TABLE WHERE USE_ID = '0001'"));
        ADD_FAILURE() << "a user with rights rows was deleted";
    } catch (const core::EngineError &e) {
        EXPECT_EQ(e.entries().value(0).errorCode, core::engine::ForeignKeyViolation);
    }
    // A right to a program that does not exist is refused too.
    EXPECT_THROW(database->execute(QStringLiteral(
                     "INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID) VALUES ('0001', 3, 1)")),
                 core::EngineError);

    // Four Chinese characters fill VARCHAR(8) exactly; a ninth byte is refused.
    database->execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                     "ARCHIVE_ID, STATUS) VALUES ('R1', '001', 'A1', '未审核审')"));
    // A Chinese character takes two bytes in GBK, so four of them and the x make 4 * 2 + 1 = 9
    // bytes. The text has only 5 characters and would be accepted if the width were counted in
    // characters.
    EXPECT_THROW(database->execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, "
                                                  "ARCHIVE_TYPE_ID, ARCHIVE_ID, STATUS) VALUES ('R2', '001', "
                                                  "'A2', '未审核审x')")),
                 core::EngineError);
    // A password hash fits the widened password column.
    database->execute(QStringLiteral("UPDATE SYS_USER_TABLE SET USE_PASSWORD = :P"),
                      {{QStringLiteral("P"), QString(128, QLatin1Char('h'))}});
    database->close();
}

// Creation is all or nothing: when one statement fails, the objects made by the statements before
// it must be gone as well.
TEST_P(SchemaTest, AFailingStatementLeavesNothingBehind)
{
    auto database = freshArchive();
    // A table of a later step exists already, so the creation fails in the middle.
    database->execute(QStringLiteral("CREATE TABLE ZQ_TEXT_FIELD5_TABLE (X INT)"));
    testsupport::Responder responder;
    // Announced before the call, because the error message appears while CreateSchema() is
    // running.
    responder.message(ui::mrOk, QStringLiteral("数据库建立过程发生错误"));
    EXPECT_FALSE(CreateSchema(*database));
    const Catalogue cat = readCatalogue(*database);
    // By the creation order, 37 tables and 7 indexes precede ZQ_TEXT_FIELD5_TABLE, and none of
    // these 44 may remain. The table that was there beforehand must survive, so cleaning up by
    // dropping all the tables of the schema would fail here too.
    EXPECT_EQ(cat.order, QStringList{QStringLiteral("T ZQ_TEXT_FIELD5_TABLE")});
    database->close();
}

// Instantiates the three tests above once for each backend, which makes six; BackendName supplies
// the suffix that tells them apart.
INSTANTIATE_TEST_SUITE_P(Backends, SchemaTest,
                         testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL), BackendName());

// Looks only at the list of statements and needs no database, so it runs once and not for each
// backend.
TEST(SchemaStatements, TheUpgradeFindsEachTableAndIndexStatement)
{
    const QList<TSchemaStep> &steps = SchemaSteps();
    // 78 tables, 9 indexes and 14 seed rows, the latter being 2 composes and 12 programs. Together
    // they make 101, so there is no room for a step of another kind. A new table, index or seed
    // row changes these numbers and those in the first test.
    ASSERT_EQ(steps.size(), 101);
    int tables = 0, indexes = 0, seeds = 0;
    for (const TSchemaStep &s : steps) {
        tables += s.Kind == TSchemaStepKind::Table;
        indexes += s.Kind == TSchemaStepKind::Index;
        seeds += s.Kind == TSchemaStepKind::Row;
    }
    EXPECT_EQ(tables, 78);
    EXPECT_EQ(indexes, 9);
    EXPECT_EQ(seeds, 14);
    // The name is given in lower case on purpose: the lookup must not depend on case.
    EXPECT_TRUE(SchemaStatement(QStringLiteral("zq_lend_name_table")).startsWith(QLatin1String("CREATE TABLE ZQ_LEND_NAME_TABLE")));
    EXPECT_TRUE(SchemaStatement(QStringLiteral("ZQ_ARCHIVE_TYPE_TABLE_INDEX")).startsWith(QLatin1String("CREATE INDEX")));
    // The only check that this index is unique, since the catalogue readers do not record
    // uniqueness. The primary key alone would allow the same LEND_ID with several archive records.
    EXPECT_TRUE(SchemaStatement(QStringLiteral("ZQ_ARCHIVE_LEND_TABLE_LEND_ID_INDEX"))
                    .startsWith(QLatin1String("CREATE UNIQUE INDEX")));
    // An unknown name gives an empty text and no error, so a caller has to check for that before
    // executing the statement.
    EXPECT_TRUE(SchemaStatement(QStringLiteral("NO_SUCH_TABLE")).isEmpty());
}

} // namespace
