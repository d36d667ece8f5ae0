/*
 * Turns the rows of the field configuration tables into the descriptors that the archive windows
 * use for columns, searching, sorting and printing, and falls back on built-in columns when a
 * table has no rows. The Build functions walk the configuration query in the order it delivers, so
 * FieldConfigSql's ordering decides the column order. On the way they also store each caption in
 * global captions, a side effect that other windows can see. The rest declares and orders the
 * detail list's dataset fields, makes the duplicate checks run on saving, and writes the
 * statements and default rows of the configuration tables themselves.
 */
#include "display/DetailFieldsUnit.h"

#include "components/ZQQueryUnit.h"
#include "lib/FieldConfigUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSql.h"

#include <cmath>

namespace {

QString text(db::Query &q, const char *field)
{
    return q.fieldByName(QLatin1String(field)).asString();
}

TFieldsData descriptor(const QString &field, const QString &caption, int width, const QString &type,
                       const QString &findKind, const QString &alias, bool visible)
{
    TFieldsData d;
    d.FieldName = field;
    d.DisplayName = caption;
    d.DisplayWidth = width;
    d.TypeCode = type;
    d.FindKind = findKind;
    d.TableAlias = alias;
    d.IsVisible = visible;
    return d;
}

TPrintFields detailPrintField(const QString &field, const QString &caption)
{
    return TPrintFields{field, caption, QStringLiteral("D"), false, true};
}

// The creation and edit stamps that follow the configured columns.
void appendAuditColumns(TFieldsDataArray &out, const QString &alias)
{
    out.append(descriptor(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), 0, QStringLiteral("C"),
                          QStringLiteral("T"), alias, true));
    out.append(descriptor(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), 0, QStringLiteral("D"),
                          QStringLiteral("D"), alias, true));
    out.append(descriptor(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), 0, QStringLiteral("C"),
                          QStringLiteral("T"), alias, true));
    out.append(descriptor(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), 0, QStringLiteral("D"),
                          QStringLiteral("D"), alias, true));
}

// Kept in the list for the buttons that read them, never shown or offered.
void appendHiddenTail(TFieldsDataArray &out, TDetailDescriptorKind kind)
{
    auto hidden = [&out](const QString &field, const QString &caption) {
        out.append(descriptor(field, caption, 0, QStringLiteral("C"), {}, {}, false));
    };
    // The second branch adds ARCHIVE_TYPE_ID, the field that ShowArchiveOfRow reads from a list's
    // current row to choose the category.
    if (kind == TDetailDescriptorKind::List) {
        hidden(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_RECORD_ID"));
        hidden(QStringLiteral("DETAIL_RECORD_ID"), QStringLiteral("DETAIL_RECORD_ID"));
    } else {
        hidden(QStringLiteral("DETAIL_RECORD_ID"), QStringLiteral("记录编号"));
        hidden(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_RECORD_ID"));
        hidden(QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_TYPE_ID"));
    }
}

QString footerOf(const QString &field, const QString &typeCode)
{
    // The two fixed names are tested before the type, so the label and the count keep their places
    // whatever type is configured; any other column gets a sum only when its type code is "N".
    if (field == QLatin1String("DETAIL_ARCHIVE_ID"))
        return QStringLiteral("合计");
    if (field == QLatin1String("DETAIL_ARCHIVE_NAME"))
        return QStringLiteral("@Count");
    return typeCode == QLatin1String("N") ? QStringLiteral("@Sum") : QString();
}

// A configured column as a find descriptor: what the detail and the archive rows share.
TFieldsData configuredColumn(db::Query &rows, const QString &alias)
{
    return descriptor(text(rows, "FIELD_NAME"), text(rows, "FIELD_DISPLAY_NAME"),
                      ConfiguredWidth(text(rows, "FIELD_DISPLAY_WIDTH")), FieldTypeCode(text(rows, "FIELD_TYPE")),
                      text(rows, "FIELD_FIND_TYPE"), alias, true);
}

bool seedRows(TZQQuery &q, TFieldKind kind)
{
    if (!q.isEmpty())
        return false;
    // The defaults are written through the database and not through q, so q has to be closed and
    // opened again to see them. It must already be open with its statement set when this is
    // called.
    const bool written = SeedDefaultFieldRows(*q.database(), kind);
    q.CloseData();
    q.OpenData();
    return written;
}

} // namespace

QString FieldTypeCode(const QString &fieldType)
{
    return TypeCodeOfFieldType(fieldType);
}

void StoreDetailFieldCaption(const QString &columnName, const QString &caption)
{
    SetFieldCaptionGlobal(TFieldKind::Detail, columnName, caption);
}

int ConfiguredWidth(const QString &text)
{
    // nearbyint rounds halves to the even number in the default rounding mode: 12.5 becomes 12 and
    // 13.5 becomes 14.
    return int(std::nearbyint(StrToMoney(text)));
}

void BuildDetailFieldArrays(db::Query &rows, TDetailDescriptorKind kind, TFieldsDataArray &fieldsData,
                            TPrintFieldsArray &printFields, QStringList &sortCaptions, QStringList &sortFields)
{
    // The four outputs are emptied first, so a rebuild after a configuration change replaces the
    // old entries instead of adding to them.
    fieldsData.clear();
    printFields.clear();
    sortCaptions.clear();
    sortFields.clear();
    // The alias has to match the one the window's statement gives the detail table;
    // BuildMasterFieldArrays uses "B" for the archive table in the same way.
    const QString alias = kind == TDetailDescriptorKind::Query ? QStringLiteral("A") : QString();
    if (!rows.isEmpty()) {
        // The walk moves the caller's query and leaves it at its end, so a caller that needs the
        // current row must go back to it.
        for (rows.first(); !rows.eof(); rows.next()) {
            TFieldsData d = configuredColumn(rows, alias);
            d.FooterText = footerOf(d.FieldName, d.TypeCode);
            StoreDetailFieldCaption(d.FieldName, d.DisplayName);
            // The two sort lists run in parallel: a caption chosen at index i stands for the field
            // at index i, so they must be filled together.
            if (text(rows, "FIELD_ORDER_TYPE") == QStringLiteral("是")) {
                sortCaptions << d.DisplayName;
                sortFields << d.FieldName;
            }
            printFields.append(detailPrintField(d.FieldName, d.DisplayName));
            fieldsData.append(d);
        }
        // These columns go into fieldsData only. Five configured rows give 5 print fields but 11
        // descriptors for a List (5 + 4 stamps + 2 hidden) and 12 for a Query, so an index into
        // one array does not fit the other from the sixth entry on.
        appendAuditColumns(fieldsData, alias);
        appendHiddenTail(fieldsData, kind);
        return;
    }
    // The built-in default: number, name and note.
    const struct { const char *field; const char *caption; int width; QString *global; } defaults[] = {
        {"DETAIL_ARCHIVE_ID", "资料编号", 20, &DetailArchiveIdCaption},
        {"DETAIL_ARCHIVE_NAME", "资料名称", 80, &DetailArchiveNameCaption},
        {"DETAIL_TEXT_NOTE", "备注", 120, &DetailTextNoteCaption}};
    // Without rows the sort lists stay empty, so the caller has to cope with no sort choice. The
    // captions go to the globals here too, so they match the columns shown.
    for (const auto &d : defaults) {
        const QString field = QString::fromLatin1(d.field), caption = QString::fromUtf8(d.caption);
        fieldsData.append(descriptor(field, caption, d.width, QStringLiteral("C"), QStringLiteral("T"), {}, true));
        printFields.append(detailPrintField(field, caption));
        *d.global = caption;
    }
    appendAuditColumns(fieldsData, alias);
    if (kind == TDetailDescriptorKind::Query)
        appendHiddenTail(fieldsData, kind);
}

void BuildMasterFieldArrays(db::Query &rows, TFieldsDataArray &out)
{
    out.clear();
    const QString alias = QStringLiteral("B");
    if (!rows.isEmpty()) {
        for (rows.first(); !rows.eof(); rows.next()) {
            const TFieldsData d = configuredColumn(rows, alias);
            SetFieldCaptionGlobal(TFieldKind::Master, d.FieldName, d.DisplayName);
            out.append(d);
        }
        // The stamps and hidden ids come after the configured columns, so index i below the row
        // count still belongs to configuration row i.
        appendAuditColumns(out, alias);
        out.append(descriptor(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("记录编号"), 0, QStringLiteral("C"),
                              {}, {}, false));
        out.append(descriptor(QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_TYPE_ID"), 0,
                              QStringLiteral("C"), {}, {}, false));
        return;
    }
    const struct { const char *field; const char *caption; int width; const char *type; const char *find; } defaults[] = {
        {"ARCHIVE_ID", "档案编号", 20, "C", "T"},   {"ARCHIVE_NAME", "档案名称", 80, "C", "T"},
        {"DATE_FIELD1", "档案日期", 0, "D", "D"},   {"TEXT_FIELD1", "保密等级", 20, "C", "DT"},
        {"TEXT_FIELD2", "存放位置", 10, "C", "DT"}, {"TEXT_NOTE", "档案备注", 120, "C", "T"}};
    // The defaults pass through the same caption store as configured rows, so labels that read the
    // globals are set in both cases.
    for (const auto &d : defaults) {
        const QString field = QString::fromLatin1(d.field), caption = QString::fromUtf8(d.caption);
        out.append(descriptor(field, caption, d.width, QString::fromLatin1(d.type), QString::fromLatin1(d.find),
                              alias, true));
        SetFieldCaptionGlobal(TFieldKind::Master, field, caption);
    }
    appendAuditColumns(out, alias);
    out.append(descriptor(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("记录编号"), 0, QStringLiteral("C"),
                          {}, {}, false));
}

void AddDetailFields(db::Query &q, const QStringList &keyOrder)
{
    // The order of the addField calls is the dataset's starting field order: the keys come first,
    // in the caller's order, then 34 fixed fields. With three keys the query has 37 fields.
    auto text = [&q](const QString &name, int size) { q.addField(name, db::ftString, size); };
    for (const QString &key : keyOrder)
        text(key, key == QLatin1String("DETAIL_ARCHIVE_ID") ? 30 : 16);
    text(QStringLiteral("DETAIL_ARCHIVE_NAME"), 180);
    for (int n = 1; n <= 4; ++n)
        q.addField(QStringLiteral("DETAIL_DATE_FIELD%1").arg(n), db::ftDateTime);
    // Text fields 1 to 16 hold 50 characters, 17 and 18 hold 160. These sizes should follow the
    // table's columns, since the fields are declared here and not read from the database.
    for (int n = 1; n <= 18; ++n)
        text(QStringLiteral("DETAIL_TEXT_FIELD%1").arg(n), n <= 16 ? 50 : 160);
    for (int n = 1; n <= 6; ++n)
        q.addField(QStringLiteral("DETAIL_NUMBER_FIELD%1").arg(n), db::ftFloat);
    text(QStringLiteral("DETAIL_TEXT_NOTE"), 255);
    text(QStringLiteral("EDIT_NAME"), 20);
    q.addField(QStringLiteral("EDIT_DATE"), db::ftDateTime);
    text(QStringLiteral("CREATE_NAME"), 20);
    q.addField(QStringLiteral("CREATE_DATE"), db::ftDateTime);
}

void ApplyDetailFieldOrder(db::Query &list, db::Query &rows, bool keepFirst)
{
    // All but a kept first field are hidden at the start, so a column left visible by an earlier
    // configuration does not linger.
    for (int i = keepFirst ? 1 : 0; i < list.fieldCount(); ++i)
        list.field(i).setVisible(false);
    const int offset = keepFirst ? 1 : 0;
    auto moveTo = [&](const QString &name, int position) {
        // The target is held to the last index: in a list of 10 fields, position 12 becomes 9. A
        // name the list does not have moves nothing and gives null.
        if (db::Field *f = list.findField(name))
            list.moveField(f, qMin(position + offset, list.fieldCount() - 1));
        return list.findField(name);
    };
    if (!rows.isEmpty()) {
        // k counts configuration rows, not fields found, so a configured name the list lacks still
        // uses up a position. With keepFirst the first row's field goes to index 1, behind the
        // kept one.
        int k = 0;
        for (rows.first(); !rows.eof(); rows.next())
            moveTo(text(rows, "FIELD_NAME"), k++);
    } else {
        const char *defaults[] = {"DETAIL_ARCHIVE_ID", "DETAIL_ARCHIVE_NAME", "DETAIL_TEXT_NOTE", "CREATE_NAME",
                                  "CREATE_DATE", "EDIT_NAME", "EDIT_DATE"};
        int k = 0;
        for (const char *name : defaults)
            if (db::Field *f = moveTo(QString::fromLatin1(name), k++))
                f->setVisible(true);
    }
    for (const char *name : {"DETAIL_ARCHIVE_ID", "DETAIL_ARCHIVE_NAME", "CREATE_NAME", "CREATE_DATE", "EDIT_NAME",
                             "EDIT_DATE"})
        if (db::Field *f = list.findField(QString::fromLatin1(name)))
            f->setVisible(true);
}

TCheckDataArray BuildDetailCheckArray()
{
    auto rule = [](const QString &field, const QString &sqlHead, const QString &message, bool askOnly) {
        TCheckData c;
        // Each rule has one key part at first, and its SQL head ends at WHERE so that the key's
        // comparison can follow. MustBeAbsent makes a found row the failing case.
        c.KeyParts[0] = TCheckFieldsData{field, field, {}, {}, QStringLiteral("C")};
        c.SqlHead = sqlHead;
        c.KeyField = field;
        c.MustBeAbsent = true;
        c.AskOnly = askOnly;
        c.FailMessage = message;
        return c;
    };
    const QString byNumber = QStringLiteral("SELECT DETAIL_ARCHIVE_ID FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE ");
    TCheckDataArray checks;
    // This rule must stay first, because ScopeDetailNumberRules reaches it as checks[0].
    checks.append(rule(QStringLiteral("DETAIL_ARCHIVE_ID"), byNumber, {}, false));
    {
        // Text fields marked in the configuration get a rule that only asks, so the user may still
        // save a repeated value. The column in the shared SQL head does not matter here, since the
        // test is whether a row comes back and the key is the configured field.
        const auto warned = OpenSql(DossaroSQLDataBase,
            QStringLiteral("SELECT FIELD_NAME,FIELD_DISPLAY_NAME FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE "
                           "WHERE FIELD_TYPE = 'String' AND FIELD_ITERATION = 1"));
        for (warned->first(); !warned->eof(); warned->next())
            checks.append(rule(warned->field(0).asString(), byNumber,
                               warned->field(1).asString() + QStringLiteral("重复,是否保存"), true));
    }
    // The record id rule is added last and only for numbering modes other than 3; unlike the rules
    // before it, a repeat is refused with a message and not put as a question.
    if (NumberingMode != 3)
        checks.append(rule(QStringLiteral("DETAIL_RECORD_ID"),
                           QStringLiteral("SELECT DETAIL_RECORD_ID FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE "),
                           QStringLiteral("纪录编号重复"), false));
    return checks;
}

void ScopeDetailNumberRules(TCheckDataArray &checks, TInsertDataArray &inserts, const QString &archiveRecordId)
{
    // The archive is a second, fixed part of the number's key: bound like the number itself,
    // whatever else the record dialog adds to the rule.
    if (!checks.isEmpty())
        checks[0].KeyParts[1] = TCheckFieldsData{QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_RECORD_ID"),
                                                 {}, archiveRecordId, QStringLiteral("C")};
    // Only rules for the detail number with insert kind "C", in either case, are narrowed; other
    // inserts keep the scope they came with.
    for (TInsertData &r : inserts)
        if (r.FieldName == QLatin1String("DETAIL_ARCHIVE_ID") && r.InsertKind.toUpper() == QLatin1String("C")) {
            // The single "?" takes the single entry of CounterParams, so the two must change
            // together. Counting is thus kept within one archive, as the duplicate check is.
            r.CounterScope = QStringLiteral("ARCHIVE_RECORD_ID = ?");
            r.CounterParams = {archiveRecordId};
        }
}

void FillFieldConfigUpdateSql(db::UpdateSql &update, const QString &tableName)
{
    const QStringList columns{"FIELD_NAME",       "FIELD_DISPLAY_NAME", "FIELD_TYPE",
                              "FIELD_WIDTH",      "FIELD_DISPLAY_WIDTH", "FIELD_FIND_TYPE",
                              "FIELD_ORDER_TYPE", "FIELD_ORDER",         "FIELD_ITERATION"};
    // Columns and placeholders are built in one loop, so the INSERT's name and value lists cannot
    // get out of step. FIELD_NAME, for example, gives "FIELD_NAME = :FIELD_NAME" for the UPDATE
    // and ":FIELD_NAME" for the INSERT.
    QStringList sets, values;
    for (const QString &c : columns) {
        sets << c + QStringLiteral(" = :") + c;
        values << QStringLiteral(":") + c;
    }
    // The row is found by its old name, because FIELD_NAME is itself among the columns set; with
    // the new name a renamed row would not be matched.
    update.modifySql().setText(QStringLiteral("UPDATE %1 SET %2 WHERE FIELD_NAME = :OLD_FIELD_NAME")
                                   .arg(tableName, sets.join(QStringLiteral(", "))));
    update.insertSql().setText(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(tableName, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    update.deleteSql().setText(QStringLiteral("DELETE FROM %1 WHERE FIELD_NAME = :OLD_FIELD_NAME").arg(tableName));
}

QString FieldConfigSql(const QString &tableName)
{
    // A table name cannot be bound as a parameter, so it is put into the text and should be a
    // fixed name from the code.
    return QStringLiteral("SELECT * FROM %1 ORDER BY FIELD_ORDER").arg(tableName);
}

// This and SeedMasterFieldRows have the signature that OpenFieldConfig takes as its seed; the one
// passed must belong to the table being opened. True means default rows were written, false also
// that rows were there already.
bool SeedDetailFieldRows(TZQQuery &q)
{
    return seedRows(q, TFieldKind::Detail);
}

bool SeedMasterFieldRows(TZQQuery &q)
{
    return seedRows(q, TFieldKind::Master);
}
