// The creation statements of the schema, built from column lists so that the repeated column
// groups of the archive tables cannot drift apart. The number after a statement is its position
// in the creation order (TSchemaStep::Step), by which the start-up upgrade names it.
#include "lib/SchemaUnit.h"

#include <QStringList>

namespace {

using Cols = QStringList;

// Returns several column definitions as one string: DATE_FIELD, 1, 4, DATETIME gives "DATE_FIELD1
// DATETIME, DATE_FIELD2 DATETIME" and so on up to 4. It can stand as one entry of a Cols list
// because table() joins with the same separator. A range with from above to gives an empty string,
// which would leave a stray comma in the statement.
QString numbered(const QString &prefix, int from, int to, const QString &type)
{
    QStringList out;
    for (int k = from; k <= to; ++k)
        out << prefix + QString::number(k) + QLatin1Char(' ') + type;
    return out.join(QStringLiteral(", "));
}

// The four stamp columns; the name columns are 20 wide except where a table says 10.
Cols stamps(int nameWidth = 20)
{
    // Only the two name columns depend on the width; stamps(10) gives EDIT_NAME and CREATE_NAME
    // VARCHAR(10).
    const QString name = QStringLiteral("VARCHAR(%1)").arg(nameWidth);
    return {QStringLiteral("EDIT_NAME ") + name, QStringLiteral("EDIT_DATE DATETIME"),
            QStringLiteral("CREATE_NAME ") + name, QStringLiteral("CREATE_DATE DATETIME")};
}

// Puts the columns first, then the primary key, then the extra constraints. An empty key leaves
// the key clause out, for a table that declares it on a column. An empty keyName gives PK_ plus
// the table name, so SYS_NEW_ID_TABLE gets PK_SYS_NEW_ID_TABLE. The statement must keep the form
// "CREATE TABLE name (" with single blanks, since addTable reads the name back out of it.
QString table(const QString &name, const Cols &columns, const QString &key,
              const QString &keyName = {}, const QStringList &extra = {})
{
    QStringList parts = columns;
    if (!key.isEmpty())
        parts << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)")
                     .arg(keyName.isEmpty() ? QStringLiteral("PK_") + name : keyName, key);
    parts << extra;
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(name, parts.join(QStringLiteral(", ")));
}

// Builds a plain index that allows duplicates; a unique one has to be written out by the caller.
// The order of the columns matters: the index mainly serves searches that fix its leading column.
QString index(const QString &name, const QString &tableName, const QString &columns)
{
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(name, tableName, columns);
}

// The configurable columns of an archive-like table, with or without the DETAIL_ prefix.
Cols configurable(const QString &p)
{
    // These five entries stand for 29 columns: 4 dates, 16 short and 2 long texts, the note and 6
    // numbers. Text columns 17 and 18 are wider than the others, hence the split range. With the
    // prefix DETAIL_ the first becomes DETAIL_DATE_FIELD1.
    return {numbered(p + QStringLiteral("DATE_FIELD"), 1, 4, QStringLiteral("DATETIME")),
            numbered(p + QStringLiteral("TEXT_FIELD"), 1, 16, QStringLiteral("VARCHAR(50)")),
            numbered(p + QStringLiteral("TEXT_FIELD"), 17, 18, QStringLiteral("VARCHAR(160)")),
            p + QStringLiteral("TEXT_NOTE VARCHAR(255)"),
            numbered(p + QStringLiteral("NUMBER_FIELD"), 1, 6, QStringLiteral("FLOAT"))};
}

// The four leading columns that the archive table and the staged table have in common. A change
// here alters both statements.
Cols masterHead()
{
    return {QStringLiteral("ARCHIVE_RECORD_ID VARCHAR(16) NOT NULL"),
            QStringLiteral("ARCHIVE_TYPE_ID VARCHAR(16) NOT NULL"),
            QStringLiteral("ARCHIVE_ID VARCHAR(30) NOT NULL"),
            QStringLiteral("ARCHIVE_NAME VARCHAR(180)")};
}

QString archiveMaster()
{
    // An empty prefix gives the plain names, such as TEXT_FIELD1. The table ends up with 40
    // columns: 4 from the head, 29 configurable, 3 for status and verification and 4 stamps.
    Cols c = masterHead() + configurable({});
    c << QStringLiteral("STATUS VARCHAR(8)") << QStringLiteral("VERIFY_NAME VARCHAR(20)")
      << QStringLiteral("VERIFY_DATE DATETIME") << stamps();
    return table(QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"), c, QStringLiteral("ARCHIVE_RECORD_ID"));
}

QString stagedMaster()
{
    // Head, configurable columns and stamps equal those of the archive table. In place of status
    // and verification this table has two directory columns, which makes 39 in all.
    Cols c = masterHead() + configurable({});
    c << QStringLiteral("ARCHIVE_PICTURE_DIR VARCHAR(255)")
      << QStringLiteral("ARCHIVE_FILE_DIR VARCHAR(255)") << stamps();
    return table(QStringLiteral("ZQ_TARCHIVE_MASTER_TABLE"), c, QStringLiteral("ARCHIVE_RECORD_ID"));
}

// A detail row carries the ARCHIVE_RECORD_ID of its archive, but the key is DETAIL_RECORD_ID
// alone, so one archive can have many details. No foreign key is declared: the database itself
// does not check that the archive exists.
QString archiveDetail()
{
    Cols c = {QStringLiteral("ARCHIVE_RECORD_ID VARCHAR(16) NOT NULL"),
              QStringLiteral("DETAIL_RECORD_ID VARCHAR(16) NOT NULL"),
              QStringLiteral("DETAIL_ARCHIVE_ID VARCHAR(30) NOT NULL"),
              QStringLiteral("DETAIL_ARCHIVE_NAME VARCHAR(180)")};
    c << configurable(QStringLiteral("DETAIL_")) << stamps();
    return table(QStringLiteral("ZQ_ARCHIVE_DETAIL_TABLE"), c, QStringLiteral("DETAIL_RECORD_ID"));
}

// One row per field, keyed by the field's name. The master and the detail fields get a table each
// with this same layout, so a column added here appears in both.
QString fieldConfig(const QString &name)
{
    return table(name,
                 {QStringLiteral("FIELD_NAME VARCHAR(30) NOT NULL"),
                  QStringLiteral("FIELD_DISPLAY_NAME VARCHAR(20)"),
                  QStringLiteral("FIELD_TYPE VARCHAR(10)"), QStringLiteral("FIELD_WIDTH INTEGER"),
                  QStringLiteral("FIELD_DISPLAY_WIDTH INTEGER"),
                  QStringLiteral("FIELD_FIND_TYPE VARCHAR(10)"),
                  QStringLiteral("FIELD_ORDER_TYPE VARCHAR(10)"),
                  QStringLiteral("FIELD_ORDER INTEGER"), QStringLiteral("FIELD_ITERATION INTEGER")},
                 QStringLiteral("FIELD_NAME"));
}

// The key on TABLE_FIELD_NAME lets a table field have one Excel column at most, while the same
// Excel column may serve several table fields.
QString intoField(const QString &name)
{
    return table(name,
                 {QStringLiteral("TABLE_FIELD_NAME VARCHAR(30) NOT NULL"),
                  QStringLiteral("EXCEL_FIELD_NAME VARCHAR(30) NOT NULL"),
                  QStringLiteral("FIELD_ORDER INTEGER")},
                 QStringLiteral("TABLE_FIELD_NAME"));
}

// The key spans user, form, grid and field, so each user has a separate width and position for
// every column of every grid. All four key parts are NOT NULL; width and order may be missing.
// Nine tables share this layout.
QString gridLayout(const QString &name)
{
    return table(name,
                 {QStringLiteral("USE_ID VARCHAR(16) NOT NULL"),
                  QStringLiteral("FORM_NAME VARCHAR(50) NOT NULL"),
                  QStringLiteral("DBGRID_NAME VARCHAR(20) NOT NULL"),
                  QStringLiteral("FIELD_NAME VARCHAR(40) NOT NULL"),
                  QStringLiteral("FIELD_WIDTH INTEGER"), QStringLiteral("FIELD_ORDER INTEGER")},
                 QStringLiteral("USE_ID, FORM_NAME, DBGRID_NAME, FIELD_NAME"));
}

// One template per PRINT_ID, stored as binary data. IMAGE is SQL Server's type name; PostgreSQL
// has no built-in type called that.
QString printTemplate(const QString &name)
{
    return table(name,
                 {QStringLiteral("PRINT_ID VARCHAR(16) NOT NULL"),
                  QStringLiteral("PRINT_TABLE IMAGE")},
                 QStringLiteral("PRINT_ID"));
}

// owner: ARCHIVE_RECORD_ID or DETAIL_RECORD_ID; what: FILE or PICTURE.
QString attachment(const QString &name, const QString &owner, const QString &what)
{
    // With owner ARCHIVE_RECORD_ID and what FILE the columns are ARCHIVE_RECORD_ID,
    // FILE_RECORD_ID, FILE_TITLE_NAME, FILE_ORDER and NOTE, then the stamps. The key is
    // FILE_RECORD_ID alone, so an owner can have many attachments; that is why buildSteps adds an
    // index on the owner column to each of these tables.
    Cols c = {owner + QStringLiteral(" VARCHAR(16) NOT NULL"),
              what + QStringLiteral("_RECORD_ID VARCHAR(16) NOT NULL"),
              what + QStringLiteral("_TITLE_NAME VARCHAR(255) NOT NULL"),
              what + QStringLiteral("_ORDER INTEGER"), QStringLiteral("NOTE VARCHAR(255)")};
    c << stamps();
    return table(name, c, what + QStringLiteral("_RECORD_ID"));
}

// For TEXT_FIELD3 the result is the table ZQ_TEXT_FIELD3_TABLE with the key column TEXT_FIELD3.
// PickListUnit builds the same two names from the column number, so the naming here and there must
// change together. As the entry itself is the key, a text can be stored only once.
QString pickList(const QString &column)
{
    Cols c = {column + QStringLiteral(" VARCHAR(50) NOT NULL")};
    c << stamps();
    return table(QStringLiteral("ZQ_") + column + QStringLiteral("_TABLE"), c, column);
}

// Gives seven columns as one string, starting with ADD_RIGHT CHAR(2) DEFAULT '否'. The program
// table and the user rights table both use it and so have the same right columns. programRow
// relies on the ending _RIGHT when it names them.
QString rightsColumns(const QString &prefix)
{
    QStringList out;
    for (const char *r : {"ADD", "EDIT", "DELETE", "BROWSE", "PRINT", "VERIFY", "CURRENCY"})
        out << prefix + QLatin1String(r) + QStringLiteral("_RIGHT CHAR(2) DEFAULT '否'");
    return out.join(QStringLiteral(", "));
}

// Builds the INSERT for one program. Columns and values grow side by side, so each value stays at
// the position of its column.
QString programRow(int compose, int program, const QString &name, const QStringList &rights)
{
    // rights: "COLUMN=value" pairs; a right not named takes the column default.
    QStringList columns{QStringLiteral("COMPOSE_ID"), QStringLiteral("PROGRAM_ID"),
                        QStringLiteral("PROGRAM_NAME")};
    // Texts are put between quotes as they are, so a name or right value must not contain an
    // apostrophe.
    QStringList values{QString::number(compose), QString::number(program),
                       QLatin1Char('\'') + name + QLatin1Char('\'')};
    for (const QString &r : rights) {
        // "ADD=是" becomes the column ADD_RIGHT and the value '是'. A pair without the equals sign
        // would have no kv[1] to read.
        const QStringList kv = r.split(QLatin1Char('='));
        columns << kv[0] + QStringLiteral("_RIGHT");
        values << QLatin1Char('\'') + kv[1] + QLatin1Char('\'');
    }
    return QStringLiteral("INSERT INTO SYS_PROGRAM_TABLE (%1) VALUES (%2)")
        .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

// Lists the statements in the order in which they have to run: a table before its indexes, a
// referenced table before the foreign key that names it, and a table before its rows. Since the
// number of a step is its position, inserting, removing or swapping a statement renumbers those
// after it; a new one belongs at the end.
QList<TSchemaStep> buildSteps()
{
    QList<TSchemaStep> steps;
    auto add = [&steps](TSchemaStepKind kind, const QString &object, const QString &sql) {
        // The size is read before the append, so the first step gets 1 and not 0.
        steps.append({int(steps.size()) + 1, kind, object, sql});
    };
    auto addTable = [&add](const QString &sql) {
        // Split at blanks, "CREATE TABLE SYS_NEW_ID_TABLE (..." has the name as part 2, counted
        // from 0. Taking it from the statement keeps Object and SQL from naming different tables.
        const QString name = sql.section(QLatin1Char(' '), 2, 2);
        add(TSchemaStepKind::Table, name, sql);
    };
    auto addIndex = [&add](const QString &name, const QString &tableName, const QString &cols) {
        // Object is the name of the index, not of its table, so SchemaStatement finds an index by
        // its own name.
        add(TSchemaStepKind::Index, name, index(name, tableName, cols));
    };
    const QString yes = QStringLiteral("是");
    const QString no = QStringLiteral("否");

    addTable(intoField(QStringLiteral("ZQ_INTO_ARCHIVE_DETAIL_FIELD_TABLE")));          // 1
    addTable(table(QStringLiteral("SYS_NEW_ID_TABLE"),                                   // 2
                   {QStringLiteral("NAME_ID VARCHAR(40) NOT NULL"),
                    QStringLiteral("AUTO_ID VARCHAR(40)")},
                   QStringLiteral("NAME_ID")));
    addTable(table(QStringLiteral("ZQ_ARCHIVE_SERVER_TABLE"),                            // 3
                   {QStringLiteral("SERVER_ID VARCHAR(16) NOT NULL"),
                    QStringLiteral("SERVER_PORT VARCHAR(10)"), QStringLiteral("SERVER_IP VARCHAR(20)"),
                    QStringLiteral("SERVER_INTERNET_IP VARCHAR(20)"),
                    QStringLiteral("SERVER_DIR VARCHAR(255)")},
                   QStringLiteral("SERVER_ID")));
    {                                                                                     // 4
        // TEXT_FIELD1 is written out because it is the key and needs NOT NULL; the numbered
        // columns therefore start at 2. Unlike configurable(), this list has no dates, numbers or
        // note.
        Cols c = {QStringLiteral("TEXT_FIELD1 VARCHAR(50) NOT NULL"),
                  numbered(QStringLiteral("TEXT_FIELD"), 2, 16, QStringLiteral("VARCHAR(50)")),
                  numbered(QStringLiteral("TEXT_FIELD"), 17, 18, QStringLiteral("VARCHAR(160)"))};
        c << stamps();
        addTable(table(QStringLiteral("ZQ_INTO_ARCHIVE_SHOW_TABLE"), c, QStringLiteral("TEXT_FIELD1")));
    }
    addTable(intoField(QStringLiteral("ZQ_INTO_ARCHIVE_FIELD_TABLE")));                  // 5
    addTable(stagedMaster());                                                             // 6
    // Needs the table of the step before. The same three columns are indexed for the archive table
    // in step 37.
    addIndex(QStringLiteral("ZQ_TARCHIVE_MASTER_TABLE_INDEX"),                            // 7
             QStringLiteral("ZQ_TARCHIVE_MASTER_TABLE"),
             QStringLiteral("ARCHIVE_TYPE_ID, ARCHIVE_RECORD_ID, ARCHIVE_ID"));
    addTable(fieldConfig(QStringLiteral("SYS_ARCHIVE_FIELD_TABLE")));                    // 8
    addTable(fieldConfig(QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE")));             // 9
    addTable(gridLayout(QStringLiteral("SYS_SELECT_ARCHIVE_PICTURE_TABLE")));            // 10
    addTable(gridLayout(QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE")));                    // 11
    addTable(gridLayout(QStringLiteral("SYS_SELECT_ARCHIVE_FILE_TABLE")));               // 12
    addTable(gridLayout(QStringLiteral("SYS_SELECT_ARCHIVE_DETAIL_FILE_TABLE")));        // 13
    addTable(gridLayout(QStringLiteral("SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE")));        // 14
    addTable(gridLayout(QStringLiteral("SYS_ARCHIVE_DETAIL_TABLE")));                    // 15
    {                                                                                     // 16
        // The stamps are spelled out instead of taken from stamps(), because CREATE_DATE has a
        // default here. That default turns the current time into text of the form yyyy/mm/dd and
        // back into a datetime, which cuts off the time of day. The functions convert and getdate
        // are SQL Server's.
        Cols c = {QStringLiteral("USE_ID VARCHAR(13) NOT NULL"),
                  QStringLiteral("ARCHIVE_TYPE_ID VARCHAR(16) NOT NULL"),
                  QStringLiteral("NOTE VARCHAR(40)"), QStringLiteral("EDIT_NAME VARCHAR(20)"),
                  QStringLiteral("EDIT_DATE DATETIME"), QStringLiteral("CREATE_NAME VARCHAR(20)"),
                  QStringLiteral("CREATE_DATE DATETIME DEFAULT "
                                 "(convert(datetime, convert(char(10), getdate(), 111)))")};
        // A user has one row for each archive type; the pair is the key, so the same right cannot
        // be stored twice.
        addTable(table(QStringLiteral("SYS_USER_REGION_RIGHT_TABLE"), c,
                       QStringLiteral("USE_ID, ARCHIVE_TYPE_ID")));
    }
    addTable(gridLayout(QStringLiteral("SYS_ARCHIVE_LEND_TABLE")));                      // 17
    addTable(gridLayout(QStringLiteral("SYS_QUERY_ARCHIVE_LEND_TABLE")));                // 18
    addTable(gridLayout(QStringLiteral("SYS_QUERY_ARCHIVE_DETAIL_TABLE")));              // 19
    addTable(table(QStringLiteral("SYS_PRINT_TABLE"),                                    // 20
                   {QStringLiteral("PRINT_NAME VARCHAR(80) NOT NULL"),
                    QStringLiteral("TOP_MARGIN NUMERIC(6,2)"),
                    QStringLiteral("BUTTOM_MARGIN NUMERIC(6,2)"),
                    QStringLiteral("LEFT_MARGIN NUMERIC(6,2)"),
                    QStringLiteral("RIGHT_MARGIN NUMERIC(6,2)")},
                   QStringLiteral("PRINT_NAME")));
    // PRINT_NAME may repeat under different values of PRINT_INDEX, as the key takes both. PRINT_ID
    // is as wide as the key of the template tables that follow, but no foreign key ties them
    // together.
    addTable(table(QStringLiteral("SYS_PRINT_NAME_TABLE"),                               // 21
                   {QStringLiteral("PRINT_INDEX VARCHAR(60) NOT NULL"),
                    QStringLiteral("PRINT_NAME VARCHAR(80) NOT NULL"),
                    QStringLiteral("PRINT_TYPE VARCHAR(2)"), QStringLiteral("PRINT_ID VARCHAR(16)")},
                   QStringLiteral("PRINT_INDEX, PRINT_NAME")));
    addTable(printTemplate(QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE")));           // 22
    addTable(printTemplate(QStringLiteral("SYS_PRINT_ARCHIVE_DETAIL_TABLE")));           // 23
    addTable(printTemplate(QStringLiteral("SYS_PRINT_ARCHIVE_LEND_TABLE")));             // 24
    addTable(printTemplate(QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE")));     // 25
    addTable(printTemplate(QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE")));       // 26
    // Steps 27 to 34 are four pairs of table and index: files, then pictures, each first for the
    // archive and then for the detail. The owner column given to attachment() must be the one that
    // the index of the pair names.
    addTable(attachment(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"),                 // 27
                        QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("FILE")));
    addIndex(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE_INDEX"),                       // 28
             QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID"));
    addTable(attachment(QStringLiteral("ZQ_DARCHIVE_MASTER_FILE_TABLE"),                 // 29
                        QStringLiteral("DETAIL_RECORD_ID"), QStringLiteral("FILE")));
    addIndex(QStringLiteral("ZQ_DARCHIVE_MASTER_FILE_TABLE_INDEX"),                       // 30
             QStringLiteral("ZQ_DARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("DETAIL_RECORD_ID"));
    addTable(attachment(QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"),              // 31
                        QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("PICTURE")));
    addIndex(QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE_INDEX"),                    // 32
             QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID"));
    addTable(attachment(QStringLiteral("ZQ_DARCHIVE_MASTER_PICTURE_TABLE"),              // 33
                        QStringLiteral("DETAIL_RECORD_ID"), QStringLiteral("PICTURE")));
    addIndex(QStringLiteral("ZQ_DARCHIVE_MASTER_PICTURE_TABLE_INDEX"),                    // 34
             QStringLiteral("ZQ_DARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("DETAIL_RECORD_ID"));
    {                                                                                     // 35
        // The key pairs the lend number with the archive, which alone would let one number cover
        // several archives. The unique index of step 101 on LEND_ID narrows that to one row per
        // number.
        Cols c = {QStringLiteral("LEND_ID VARCHAR(16) NOT NULL"),
                  QStringLiteral("ARCHIVE_RECORD_ID VARCHAR(16) NOT NULL"),
                  QStringLiteral("LEND_NAME VARCHAR(20)"), QStringLiteral("LEND_DATE DATETIME"),
                  QStringLiteral("RETURN_LIMIT_DATE DATETIME"), QStringLiteral("RETURN_DATE DATETIME"),
                  QStringLiteral("NOTE VARCHAR(80)")};
        c << stamps();
        addTable(table(QStringLiteral("ZQ_ARCHIVE_LEND_TABLE"), c,
                       QStringLiteral("LEND_ID, ARCHIVE_RECORD_ID")));
    }
    addTable(archiveMaster());                                                            // 36
    addIndex(QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE_INDEX"),                             // 37
             QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"),
             QStringLiteral("ARCHIVE_TYPE_ID, ARCHIVE_RECORD_ID, ARCHIVE_ID"));
    addTable(archiveDetail());                                                            // 38
    // The leading ARCHIVE_RECORD_ID serves the search for all details of one archive, which the
    // key on DETAIL_RECORD_ID cannot help with.
    addIndex(QStringLiteral("ZQ_ARCHIVE_DETAIL_TABLE_INDEX"),                             // 39
             QStringLiteral("ZQ_ARCHIVE_DETAIL_TABLE"),
             QStringLiteral("ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID"));
    {                                                                                     // 40
        // Its key is declared on the column itself.
        Cols c = {QStringLiteral("LEND_NAME VARCHAR(20) NOT NULL "
                                 "CONSTRAINT PK_ZQ_LEND_NAME_TABLE PRIMARY KEY")};
        c << stamps();
        // The empty key stops table() from adding a second PRIMARY KEY clause, which the database
        // would reject. The constraint name in the column is the one that table() would have
        // formed.
        addTable(table(QStringLiteral("ZQ_LEND_NAME_TABLE"), c, {}));
    }
    // Column k gets step 40 + k, so TEXT_FIELD5 is step 45.
    for (int k = 1; k <= 18; ++k)                                                         // 41-58
        addTable(pickList(QStringLiteral("TEXT_FIELD") + QString::number(k)));
    // Column 11 stands before 10, which makes them steps 68 and 69. Sorting the list or replacing
    // it by a counting loop would swap these two numbers.
    for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10, 12, 13, 14, 15, 16, 17, 18})        // 59-76
        addTable(pickList(QStringLiteral("DETAIL_TEXT_FIELD") + QString::number(k)));
    addTable(table(QStringLiteral("ZQ_ARCHIVE_NODE_NAME_TABLE"),                         // 77
                   {QStringLiteral("ORDER_ID INTEGER NOT NULL"),
                    QStringLiteral("NODE_NAME VARCHAR(100) NOT NULL"),
                    QStringLiteral("NOTE VARCHAR(80)")},
                   QStringLiteral("ORDER_ID, NODE_NAME")));
    // DrawWorkstationNumber reads and fills this table. The key covers the name only; that two
    // computers do not get the same number rests on the lock held while drawing. As COMPUTER_ID is
    // an integer, MAX compares by value and finds 10 above 9, which it would not do with text.
    addTable(table(QStringLiteral("ZQ_COMPUTER_ID_TABLE"),                               // 78
                   {QStringLiteral("COMPUTER_NAME VARCHAR(40) NOT NULL"),
                    QStringLiteral("COMPUTER_ID INTEGER NOT NULL")},
                   QStringLiteral("COMPUTER_NAME")));
    // Has the same columns and key as SYS_NEW_ID_TABLE of step 2, but AUTO_ID holds 2 characters
    // here and 40 there.
    addTable(table(QStringLiteral("SYS_ID_TABLE"),                                       // 79
                   {QStringLiteral("NAME_ID VARCHAR(40) NOT NULL"),
                    QStringLiteral("AUTO_ID VARCHAR(2)")},
                   QStringLiteral("NAME_ID")));
    {                                                                                     // 80
        // PRIOR_ID is NOT NULL, so a type without a predecessor still needs some value in it. No
        // foreign key checks that the value names an existing type.
        Cols c = {QStringLiteral("ARCHIVE_TYPE_ID VARCHAR(16) NOT NULL"),
                  QStringLiteral("ARCHIVE_TYPE_NAME VARCHAR(20) NOT NULL"),
                  QStringLiteral("PRIOR_ID VARCHAR(16) NOT NULL"), QStringLiteral("ORDER_ID INTEGER"),
                  QStringLiteral("NOTE VARCHAR(40)")};
        c << stamps();
        addTable(table(QStringLiteral("ZQ_ARCHIVE_TYPE_TABLE"), c, QStringLiteral("ARCHIVE_TYPE_ID")));
    }
    addIndex(QStringLiteral("ZQ_ARCHIVE_TYPE_TABLE_INDEX"), QStringLiteral("ZQ_ARCHIVE_TYPE_TABLE"), // 81
             QStringLiteral("ARCHIVE_TYPE_ID, PRIOR_ID"));
    {                                                                                     // 82
        Cols c = {QStringLiteral("COMPANY_ID VARCHAR(6) NOT NULL"),
                  QStringLiteral("COMPANY_NAME VARCHAR(40) NOT NULL"),
                  QStringLiteral("COMPANY_ADDRESS VARCHAR(50)"),
                  QStringLiteral("COMPANY_POSTCODE VARCHAR(10)"),
                  QStringLiteral("COMPANY_PHONE VARCHAR(20)"), QStringLiteral("NOTES VARCHAR(40)")};
        // One of the tables whose stamp names are 10 wide; the user and rights tables are the
        // others.
        c << stamps(10);
        addTable(table(QStringLiteral("SYS_COMPANY_TABLE"), c, QStringLiteral("COMPANY_ID")));
    }
    // The key name is given because it differs from the default, which would be
    // PK_SYS_COMPOSE_TABLE.
    addTable(table(QStringLiteral("SYS_COMPOSE_TABLE"),                                  // 83
                   {QStringLiteral("COMPOSE_ID INT NOT NULL"),
                    QStringLiteral("COMPOSE_NAME VARCHAR(30) NOT NULL")},
                   QStringLiteral("COMPOSE_ID"), QStringLiteral("PK_SYS_COMPOSE")));
    // Must follow step 83, which it references. The empty fourth argument keeps the default key
    // name and is there to reach the fifth, the foreign key.
    addTable(table(QStringLiteral("SYS_PROGRAM_TABLE"),                                  // 84
                   {QStringLiteral("COMPOSE_ID INT NOT NULL"), QStringLiteral("PROGRAM_ID INT NOT NULL"),
                    QStringLiteral("PROGRAM_NAME VARCHAR(30) NOT NULL"), rightsColumns({})},
                   QStringLiteral("COMPOSE_ID, PROGRAM_ID"), {},
                   {QStringLiteral("CONSTRAINT FK_SYS_PROGRAM_TABLE_COMPOSE_ID FOREIGN KEY "
                                   "(COMPOSE_ID) REFERENCES SYS_COMPOSE_TABLE (COMPOSE_ID)")}));
    {                                                                                     // 85
        // USE_PASSWORD holds a salted password hash (PasswordHashUnit), hence its width.
        Cols c = {QStringLiteral("USE_ID VARCHAR(6) NOT NULL"),
                  QStringLiteral("USE_NAME VARCHAR(20) NOT NULL"),
                  QStringLiteral("USE_PASSWORD VARCHAR(128) NOT NULL"),
                  QStringLiteral("SYS_USER CHAR(2) NOT NULL DEFAULT '否'"),
                  QStringLiteral("STOP_RIGHT VARCHAR(4) NOT NULL DEFAULT '有效'"),
                  QStringLiteral("NOTE VARCHAR(30)")};
        c << stamps(10);
        // Has to exist before step 86, whose foreign key refers to USE_ID.
        addTable(table(QStringLiteral("SYS_USER_TABLE"), c, QStringLiteral("USE_ID")));
    }
    {                                                                                     // 86
        // One row per user and program, with the same seven right columns as the program table. A
        // right not given on insert takes the default '否'.
        Cols c = {QStringLiteral("USE_ID VARCHAR(6) NOT NULL"), QStringLiteral("COMPOSE_ID INT NOT NULL"),
                  QStringLiteral("PROGRAM_ID INT NOT NULL"), rightsColumns({}),
                  QStringLiteral("VERIFY_NAME VARCHAR(10)"), QStringLiteral("VERIFY_DATE DATETIME")};
        c << stamps(10);
        // Both foreign keys need their tables first, steps 84 and 85. The second takes COMPOSE_ID
        // and PROGRAM_ID together, because only the pair is unique in the program table. Neither
        // has a cascade, so a user or program that still has rights rows cannot be deleted.
        addTable(table(QStringLiteral("SYS_RIGHT_TABLE"), c,
                       QStringLiteral("USE_ID, COMPOSE_ID, PROGRAM_ID"), {},
                       {QStringLiteral("CONSTRAINT FK_SYS_RIGHT_TABLE_USE_ID FOREIGN KEY (USE_ID) "
                                       "REFERENCES SYS_USER_TABLE (USE_ID)"),
                        QStringLiteral("CONSTRAINT FK_SYS_RIGHT_TABLE_PROGRAM_ID FOREIGN KEY "
                                       "(COMPOSE_ID, PROGRAM_ID) REFERENCES SYS_PROGRAM_TABLE "
                                       "(COMPOSE_ID, PROGRAM_ID)")}));
    }
    // Each arg call replaces the lowest place marker left, so the number must be passed first and
    // the name second.
    const QString composeRow = QStringLiteral("INSERT INTO SYS_COMPOSE_TABLE (COMPOSE_ID, COMPOSE_NAME) "
                                              "VALUES (%1, '%2')");
    // The two groups come before the programs, as each program row refers to one of them by
    // COMPOSE_ID.
    add(TSchemaStepKind::Row, QStringLiteral("SYS_COMPOSE_TABLE"),                        // 87
        composeRow.arg(1).arg(QStringLiteral("档案管理")));
    add(TSchemaStepKind::Row, QStringLiteral("SYS_COMPOSE_TABLE"),                        // 88
        composeRow.arg(2).arg(QStringLiteral("系统管理")));
    // g is the group from steps 87 and 88, and p counts within it; the pair is the key and must
    // not repeat.
    auto program = [&](int g, int p, const QString &name, const QStringList &rights) {
        add(TSchemaStepKind::Row, QStringLiteral("SYS_PROGRAM_TABLE"), programRow(g, p, name, rights));
    };
    // r("ADD", yes) gives "ADD=是", the form that programRow splits again. The name is passed
    // without _RIGHT, which programRow appends.
    auto r = [](const char *right, const QString &v) -> QString {
        return QLatin1String(right) + QLatin1Char('=') + v;
    };
    // EDIT, DELETE and CURRENCY are not named here and take the column default '否'. VERIFY is
    // passed as no, which stores the same value explicitly.
    program(1, 1, QStringLiteral("档案类别资料录入编辑"),                                  // 89
            {r("ADD", yes), r("BROWSE", yes), r("PRINT", yes), r("VERIFY", no)});
    // Among these rows this one alone has ADD, EDIT, PRINT, VERIFY and CURRENCY all on. DELETE is
    // named in none of them, so it is '否' for every program.
    program(1, 2, QStringLiteral("档案资料录入编辑管理"),                                  // 90
            {r("ADD", yes), r("EDIT", yes), r("BROWSE", yes), r("PRINT", yes), r("VERIFY", yes),
             r("CURRENCY", yes)});
    // The query programs, steps 91 to 94, have ADD and VERIFY off and EDIT, BROWSE and PRINT on.
    // They differ in CURRENCY: on for 91 and 94, off for 92 and 93.
    program(1, 3, QStringLiteral("档案明细资料查询管理"),                                  // 91
            {r("ADD", no), r("EDIT", yes), r("BROWSE", yes), r("PRINT", yes), r("VERIFY", no),
             r("CURRENCY", yes)});
    program(1, 4, QStringLiteral("档案电子文档查询管理"),                                  // 92
            {r("ADD", no), r("EDIT", yes), r("BROWSE", yes), r("PRINT", yes), r("VERIFY", no),
             r("CURRENCY", no)});
    program(1, 5, QStringLiteral("档案明细电子文档查询"),                                  // 93
            {r("ADD", no), r("EDIT", yes), r("BROWSE", yes), r("PRINT", yes), r("VERIFY", no),
             r("CURRENCY", no)});
    program(1, 6, QStringLiteral("档案借阅记录查询管理"),                                  // 94
            {r("ADD", no), r("EDIT", yes), r("BROWSE", yes), r("PRINT", yes), r("VERIFY", no),
             r("CURRENCY", yes)});
    // Stores the same rights as step 89; EDIT again falls to the default.
    program(1, 7, QStringLiteral("档案借阅管理"),                                          // 95
            {r("ADD", yes), r("BROWSE", yes), r("PRINT", yes), r("VERIFY", no)});
    // The import has VERIFY on, like step 90, but neither PRINT nor CURRENCY.
    program(1, 8, QStringLiteral("EXCEL资料导入管理"),                                     // 96
            {r("ADD", yes), r("EDIT", yes), r("BROWSE", yes), r("PRINT", no), r("VERIFY", yes),
             r("CURRENCY", no)});
    program(1, 9, QStringLiteral("单位名称录入编辑"),                                      // 97
            {r("ADD", yes), r("BROWSE", yes), r("PRINT", no), r("VERIFY", no)});
    // One pass per program of group 2, in the order of the list, gives steps 98, 99 and 100.
    // BROWSE is the only right switched on. Adding a fourth entry here would move the index below
    // from 101 to 102.
    for (auto [p, name] : {std::pair{1, QStringLiteral("数据备份管理")},                   // 98-100
                           std::pair{2, QStringLiteral("过时数据删除")},
                           std::pair{3, QStringLiteral("数据库连接参数设置")}})
        program(2, p, name, {r("ADD", no), r("BROWSE", yes), r("PRINT", no), r("VERIFY", no)});
    // A lend number is unique over the whole table, also between two workstations that save at
    // the same moment (the key of the table pairs it with the archive).
    add(TSchemaStepKind::Index, QStringLiteral("ZQ_ARCHIVE_LEND_TABLE_LEND_ID_INDEX"),           // 101
        QStringLiteral("CREATE UNIQUE INDEX ZQ_ARCHIVE_LEND_TABLE_LEND_ID_INDEX ON ZQ_ARCHIVE_LEND_TABLE (LEND_ID)"));
    // The last index was written out in full because addIndex can only make one that allows
    // duplicates. It stands at the end, far from its table in step 35, and so leaves the numbers
    // of the other steps alone.
    return steps;
}

} // namespace

// The list is built at the first call and kept until the program ends, so the reference can be
// held and repeated calls cost nothing.
const QList<TSchemaStep> &SchemaSteps()
{
    static const QList<TSchemaStep> steps = buildSteps();
    return steps;
}

QString SchemaStatement(const QString &objectName)
{
    // Row steps carry the name of their table as Object; the test on Kind keeps an INSERT from
    // being returned for it. Case is ignored, so "zq_lend_name_table" finds step 40.
    for (const TSchemaStep &s : SchemaSteps())
        if (s.Kind != TSchemaStepKind::Row && s.Object.compare(objectName, Qt::CaseInsensitive) == 0)
            return s.Sql;
    // An unknown name gives an empty string, not an error, so the caller has to check for it.
    return {};
}
