/*
 * Holds the fixed knowledge about the configurable columns and links their names to configuration
 * tables, defaults and caption globals. Detail columns are the master columns with a prefix, so
 * lookups strip the prefix first and work on one shared list; FieldColumnOf puts it back.
 * SeedDefaultFieldRows fills an empty table from the default rows, and LoadFieldCaptionGlobals
 * later copies the captions of the stored rows into the globals. The lists are built on first use
 * and stay unchanged, so pointers and references into them remain valid.
 */
#include "lib/FieldConfigUnit.h"

#include "lib/NumberingLockUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QHash>

namespace {

const QString kDetailPrefix = QStringLiteral("DETAIL_");

// Gives the name under which FieldColumns and the caption table know a column: for Detail,
// "DETAIL_TEXT_FIELD3" becomes "TEXT_FIELD3". A detail name without the prefix gives an empty
// string, which callers treat as unknown. A master name is passed on unchecked and fails later in
// the lookup if it is not in the list.
QString masterNameOf(TFieldKind kind, const QString &columnName)
{
    if (kind == TFieldKind::Master)
        return columnName;
    return columnName.startsWith(kDetailPrefix) ? columnName.mid(kDetailPrefix.size()) : QString();
}

QList<TFieldColumn> makeColumns()
{
    // The order of the append calls is the order callers see: 18 text, 4 date, 6 number and 3
    // single columns make 31. Rows that leave out the last two values get the slots 2 to 28 from
    // the struct's defaults.
    QList<TFieldColumn> columns;
    for (int n = 1; n <= 18; ++n)
        columns.append({QStringLiteral("TEXT_FIELD%1").arg(n), QStringLiteral("%1字符字段").arg(n),
                        QStringLiteral("String"), QStringLiteral("50"), QStringLiteral("20"), QStringLiteral("T")});
    for (int n = 1; n <= 4; ++n)
        columns.append({QStringLiteral("DATE_FIELD%1").arg(n), QStringLiteral("%1日期字段").arg(n),
                        QStringLiteral("Date"), QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("D")});
    for (int n = 1; n <= 6; ++n)
        columns.append({QStringLiteral("NUMBER_FIELD%1").arg(n), QStringLiteral("%1数据字段").arg(n),
                        QStringLiteral("Float"), QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("T")});
    // Both slot limits are 1, which pins the number to the first slot; the note below is pinned to
    // slot 29 in the same way.
    columns.append({QStringLiteral("ARCHIVE_ID"), QStringLiteral("编号字段"), QStringLiteral("String"),
                    QStringLiteral("30"), QStringLiteral("10"), QStringLiteral("T"), 1, 1});
    columns.append({QStringLiteral("ARCHIVE_NAME"), QStringLiteral("名称字段"), QStringLiteral("String"),
                    QStringLiteral("180"), QStringLiteral("60"), QStringLiteral("T")});
    columns.append({QStringLiteral("TEXT_NOTE"), QStringLiteral("备注字段"), QStringLiteral("String"),
                    QStringLiteral("255"), QStringLiteral("80"), QStringLiteral("T"), 29, 29});
    return columns;
}

// Returns a pointer into the static list of FieldColumns, so the caller must not delete it;
// nullptr stands for an unknown name.
const TFieldColumn *columnOf(TFieldKind kind, const QString &columnName)
{
    const QString master = masterNameOf(kind, columnName);
    if (master.isEmpty())
        return nullptr;
    for (const TFieldColumn &c : FieldColumns())
        if (c.Name == master)
            return &c;
    return nullptr;
}

} // namespace

QString FieldConfigTable(TFieldKind kind)
{
    return kind == TFieldKind::Master ? QStringLiteral("SYS_ARCHIVE_FIELD_TABLE")
                                      : QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE");
}

QString FieldColumnOf(TFieldKind kind, const QString &masterName)
{
    // Adds the prefix without looking at the name, so a name that already has it would get it
    // twice.
    return kind == TFieldKind::Master ? masterName : kDetailPrefix + masterName;
}

const QList<TFieldColumn> &FieldColumns()
{
    static const QList<TFieldColumn> columns = makeColumns();
    return columns;
}

bool GetFieldDefaults(TFieldKind kind, const QString &columnName, QString &fieldType, QString &width,
                      QString &displayWidth, QString &findType)
{
    // The outputs are written after the lookup has succeeded, which is why an unknown name leaves
    // them untouched.
    const TFieldColumn *c = columnOf(kind, columnName);
    if (!c)
        return false;
    fieldType = c->FieldType;
    width = c->Width;
    displayWidth = c->DisplayWidth;
    findType = c->FindType;
    return true;
}

QString FieldChoiceToName(TFieldKind kind, const QString &choiceText)
{
    // The choice texts are the same for both kinds; the kind matters for the result alone: "3日期字段"
    // gives DATE_FIELD3 for Master and DETAIL_DATE_FIELD3 for Detail.
    for (const TFieldColumn &c : FieldColumns())
        if (c.ChoiceText == choiceText)
            return FieldColumnOf(kind, c.Name);
    return {};
}

const QList<TDefaultFieldRow> &DefaultFieldRows(TFieldKind kind)
{
    // These rows carry their own values and do not follow FieldColumns in everything: TEXT_FIELD1
    // has the find type "DT" here and "T" there, and the note is 120 wide on display here and 80
    // there. The orders 1 and 29 do agree with the fixed slots of number and note.
    static const QList<TDefaultFieldRow> master = {
        {QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"), QStringLiteral("String"), QStringLiteral("T"), 30, 20, 1,
         QStringLiteral("是")},
        {QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称"), QStringLiteral("String"), QStringLiteral("T"), 180, 60, 2,
         QStringLiteral("是")},
        {QStringLiteral("DATE_FIELD1"), QStringLiteral("档案日期"), QStringLiteral("Date"), QStringLiteral("D"), 0, 10, 5,
         QStringLiteral("是")},
        {QStringLiteral("TEXT_FIELD1"), QStringLiteral("保密等级"), QStringLiteral("String"), QStringLiteral("DT"), 50, 20, 6,
         QStringLiteral("是")},
        {QStringLiteral("TEXT_FIELD2"), QStringLiteral("存放位置"), QStringLiteral("String"), QStringLiteral("DT"), 50, 20, 7,
         QStringLiteral("是")},
        {QStringLiteral("TEXT_NOTE"), QStringLiteral("档案备注"), QStringLiteral("String"), QStringLiteral("T"), 255, 120, 29,
         QStringLiteral("是")}};
    static const QList<TDefaultFieldRow> detail = {
        {QStringLiteral("DETAIL_ARCHIVE_ID"), QStringLiteral("资料编号"), QStringLiteral("String"), QStringLiteral("T"), 30, 20,
         1, {}},
        {QStringLiteral("DETAIL_ARCHIVE_NAME"), QStringLiteral("资料名称"), QStringLiteral("String"), QStringLiteral("T"), 180,
         80, 2, {}},
        {QStringLiteral("DETAIL_TEXT_NOTE"), QStringLiteral("备注"), QStringLiteral("String"), QStringLiteral("T"), 255, 120,
         29, {}}};
    return kind == TFieldKind::Master ? master : detail;
}

bool SeedDefaultFieldRows(db::Database &database, TFieldKind kind)
{
    const QString table = FieldConfigTable(kind);
    // Opened before the count, so that counting and inserting happen under the same lock. Counting
    // first would let two desktops both see an empty table and both write the rows.
    TNumberingTransaction seeding(database, {table});
    if (database.queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt() > 0) {
        // Nothing was written, but the transaction still has to be ended properly.
        seeding.Commit();
        return false;
    }
    // The table name is joined into the text because SQL cannot bind an identifier; it comes from
    // FieldConfigTable, which has two possible results. The values are bound.
    const QString insert = QStringLiteral("INSERT INTO ") + table
        + QStringLiteral(" (FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_FIND_TYPE, FIELD_WIDTH, "
                         "FIELD_DISPLAY_WIDTH, FIELD_ORDER, FIELD_ORDER_TYPE) VALUES (:N, :D, :T, :F, :W, :DW, :O, :OT)");
    // An exception in this loop skips the Commit below, so a partly filled table is not kept.
    for (const TDefaultFieldRow &r : DefaultFieldRows(kind))
        database.execute(insert, {{QStringLiteral("N"), r.Name},
                                  {QStringLiteral("D"), r.DisplayName},
                                  {QStringLiteral("T"), r.FieldType},
                                  {QStringLiteral("F"), r.FindType},
                                  {QStringLiteral("W"), r.Width},
                                  {QStringLiteral("DW"), r.DisplayWidth},
                                  {QStringLiteral("O"), r.Order},
                                  {QStringLiteral("OT"), r.OrderType.isEmpty() ? QVariant() : QVariant(r.OrderType)}});
    seeding.Commit();
    return true;
}

QString *FieldCaptionGlobal(TFieldKind kind, const QString &columnName)
{
    const QString master = masterNameOf(kind, columnName);
    if (master.isEmpty())
        return nullptr;
    const bool d = kind == TFieldKind::Detail;
    static const QString textPrefix = QStringLiteral("TEXT_FIELD");
    if (master.startsWith(textPrefix)) {
        bool ok = false;
        const int n = master.mid(textPrefix.size()).toInt(&ok);
        // Writing the number back and comparing refuses other spellings of it: "TEXT_FIELD01"
        // reads as 1, but "TEXT_FIELD1" is not the same name.
        if (!ok || master != textPrefix + QString::number(n))
            return nullptr;
        return d ? DetailTextFieldCaption(n) : TextFieldCaption(n);
    }
    // The 13 columns that are not numbered text fields; TEXT_NOTE belongs here because it does not
    // start with "TEXT_FIELD". In each pair the master global comes first and the detail global
    // second. Addresses are stored, so the table stays right when a caption changes.
    static const QHash<QString, std::pair<QString *, QString *>> others = {
        {QStringLiteral("DATE_FIELD1"), {&DateField1Caption, &DetailDateField1Caption}},
        {QStringLiteral("DATE_FIELD2"), {&DateField2Caption, &DetailDateField2Caption}},
        {QStringLiteral("DATE_FIELD3"), {&DateField3Caption, &DetailDateField3Caption}},
        {QStringLiteral("DATE_FIELD4"), {&DateField4Caption, &DetailDateField4Caption}},
        {QStringLiteral("NUMBER_FIELD1"), {&NumberField1Caption, &DetailNumberField1Caption}},
        {QStringLiteral("NUMBER_FIELD2"), {&NumberField2Caption, &DetailNumberField2Caption}},
        {QStringLiteral("NUMBER_FIELD3"), {&NumberField3Caption, &DetailNumberField3Caption}},
        {QStringLiteral("NUMBER_FIELD4"), {&NumberField4Caption, &DetailNumberField4Caption}},
        {QStringLiteral("NUMBER_FIELD5"), {&NumberField5Caption, &DetailNumberField5Caption}},
        {QStringLiteral("NUMBER_FIELD6"), {&NumberField6Caption, &DetailNumberField6Caption}},
        {QStringLiteral("TEXT_NOTE"), {&TextNoteCaption, &DetailTextNoteCaption}},
        {QStringLiteral("ARCHIVE_ID"), {&ArchiveIdCaption, &DetailArchiveIdCaption}},
        {QStringLiteral("ARCHIVE_NAME"), {&ArchiveNameCaption, &DetailArchiveNameCaption}}};
    const auto it = others.constFind(master);
    if (it == others.constEnd())
        return nullptr;
    return d ? it->second : it->first;
}

void SetFieldCaptionGlobal(TFieldKind kind, const QString &columnName, const QString &caption)
{
    if (QString *global = FieldCaptionGlobal(kind, columnName))
        *global = caption;
}

void LoadFieldCaptionGlobals(TFieldKind kind, db::Query &fieldRows)
{
    // A query that is not open leaves the captions as they are. So does a column without a row:
    // its global keeps the earlier text, since nothing is reset before the walk.
    if (!fieldRows.active())
        return;
    for (fieldRows.first(); !fieldRows.eof(); fieldRows.next())
        SetFieldCaptionGlobal(kind, fieldRows.fieldByName(QStringLiteral("FIELD_NAME")).asString(),
                              fieldRows.fieldByName(QStringLiteral("FIELD_DISPLAY_NAME")).asString());
}
