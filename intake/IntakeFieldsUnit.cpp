/*
 * Prepares the field definitions, SQL, column descriptors and rules for working on the staging
 * table ZQ_TARCHIVE_MASTER_TABLE. One column list feeds both the field definitions and the
 * statements, so the two stay in step. The descriptors and rules start from the archive window's
 * builders and are then adapted in place, chiefly by dropping the review columns. The scope
 * functions at the end write into rules that already exist and find them by position, so the rules
 * have to be built first.
 */
#include "intake/IntakeFieldsUnit.h"

#include "archive/ArchiveRulesUnit.h"
#include "components/ZQQueryUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSql.h"

namespace {

const QString kPictureDir = QStringLiteral("ARCHIVE_PICTURE_DIR");
const QString kFileDir = QStringLiteral("ARCHIVE_FILE_DIR");

// These three are absent from StagingColumns, so a descriptor or print field for them would point
// at a column the staging table's query does not have.
bool reviewColumn(const QString &field)
{
    return field == QLatin1String("STATUS") || field == QLatin1String("VERIFY_NAME")
           || field == QLatin1String("VERIFY_DATE");
}

TFieldsData pathDescriptor(const QString &field, const QString &caption)
{
    TFieldsData d;
    d.FieldName = field;
    d.DisplayName = caption;
    d.DisplayWidth = 50;
    d.TypeCode = QStringLiteral("C");
    d.IsVisible = true;
    return d;
}

} // namespace

// Built once, on the first call. The order fixes the order of the fields and of the columns in the
// statements: 4 leading columns, 4 dates, 18 texts, the note, 6 numbers, 2 paths and 4 edit and
// create stamps, 39 in all.
const QStringList &StagingColumns()
{
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_ID"),
                      QStringLiteral("ARCHIVE_NAME")};
        for (int n = 1; n <= 4; ++n)
            c << QStringLiteral("DATE_FIELD%1").arg(n);
        for (int n = 1; n <= 18; ++n)
            c << QStringLiteral("TEXT_FIELD%1").arg(n);
        c << QStringLiteral("TEXT_NOTE");
        for (int n = 1; n <= 6; ++n)
            c << QStringLiteral("NUMBER_FIELD%1").arg(n);
        c << kPictureDir << kFileDir << QStringLiteral("EDIT_NAME") << QStringLiteral("EDIT_DATE")
          << QStringLiteral("CREATE_NAME") << QStringLiteral("CREATE_DATE");
        return c;
    }();
    return columns;
}

void DefineStagingFields(db::Query &query, db::Query *typeList)
{
    query.clearFields();
    // A lookup field: the name is found in typeList through ARCHIVE_TYPE_ID. It is not in
    // StagingColumns, so the statements never write it.
    db::Field &typeName = query.addField(QStringLiteral("ARCHIVE_TYPE_NAME"), db::ftString, 20, db::fkLookup);
    typeName.setLookupDataSet(typeList);
    typeName.setKeyFields(QStringLiteral("ARCHIVE_TYPE_ID"));
    typeName.setLookupKeyFields(QStringLiteral("ARCHIVE_TYPE_ID"));
    typeName.setLookupResultField(QStringLiteral("ARCHIVE_TYPE_NAME"));
    for (const QString &c : StagingColumns()) {
        // The order of these tests matters, as the special cases stand before the general prefixes
        // and suffixes. ARCHIVE_NAME gets 180 and would get 20 from the "_NAME" test; TEXT_FIELD17
        // gets 160 and would get 50 from its prefix. The last branch takes TEXT_NOTE and the two
        // path columns.
        if (c.startsWith(QLatin1String("DATE_FIELD")) || c.endsWith(QLatin1String("_DATE")))
            query.addField(c, db::ftDateTime);
        else if (c.startsWith(QLatin1String("NUMBER_FIELD")))
            query.addField(c, db::ftFloat);
        else if (c == QLatin1String("ARCHIVE_RECORD_ID") || c == QLatin1String("ARCHIVE_TYPE_ID"))
            query.addField(c, db::ftString, 16);
        else if (c == QLatin1String("ARCHIVE_ID"))
            query.addField(c, db::ftString, 30);
        else if (c == QLatin1String("ARCHIVE_NAME"))
            query.addField(c, db::ftString, 180);
        else if (c == QLatin1String("TEXT_FIELD17") || c == QLatin1String("TEXT_FIELD18"))
            query.addField(c, db::ftString, 160);
        else if (c.startsWith(QLatin1String("TEXT_FIELD")))
            query.addField(c, db::ftString, 50);
        else if (c.endsWith(QLatin1String("_NAME")))
            query.addField(c, db::ftString, 20);
        else
            query.addField(c, db::ftString, 255);
    }
}

void FillStagingUpdateSql(db::UpdateSql &update)
{
    QStringList sets, values;
    for (const QString &c : StagingColumns()) {
        sets << QStringLiteral("  ") + c + QStringLiteral(" = :") + c;
        values << QStringLiteral(":") + c;
    }
    // The set list also writes ARCHIVE_RECORD_ID, so the row is looked up by the value the key had
    // before the edit.
    update.modifySql().setText(QStringLiteral("update ZQ_TARCHIVE_MASTER_TABLE set\n") + sets.join(QStringLiteral(",\n"))
                               + QStringLiteral("\nwhere ARCHIVE_RECORD_ID = :OLD_ARCHIVE_RECORD_ID"));
    update.insertSql().setText(QStringLiteral("insert into ZQ_TARCHIVE_MASTER_TABLE (")
                               + StagingColumns().join(QStringLiteral(", ")) + QStringLiteral(")\nvalues (")
                               + values.join(QStringLiteral(", ")) + QStringLiteral(")"));
    update.deleteSql().setText(
        QStringLiteral("delete from ZQ_TARCHIVE_MASTER_TABLE where ARCHIVE_RECORD_ID = :OLD_ARCHIVE_RECORD_ID"));
}

void ReloadIntakeFieldArrays(db::Query &rows, TArchiveFieldArrays &arrays, TIntakeCaptions &captions, bool importFiles)
{
    // The archive window's arrays are the start; the number's and the name's captions go to
    // the window, the program-wide ones stay as they were.
    const QString globalId = ArchiveIdCaption, globalName = ArchiveNameCaption;
    ReloadArchiveFieldArrays(rows, arrays);
    QList<TFieldsData> configured, fixed;
    bool afterConfigured = false;
    // Entry 0 is passed over, because the type name built below takes the first place; a second
    // ARCHIVE_TYPE_NAME further on is dropped for the same reason.
    for (int i = 1; i < arrays.ColumnDescriptors.length(); ++i) {
        const TFieldsData &d = arrays.ColumnDescriptors[i];
        if (d.FieldName.isEmpty() || reviewColumn(d.FieldName) || d.FieldName == QLatin1String("ARCHIVE_TYPE_NAME"))
            continue;
        if (d.FieldName == QLatin1String("ARCHIVE_ID"))
            captions.ArchiveId = d.DisplayName;
        else if (d.FieldName == QLatin1String("ARCHIVE_NAME"))
            captions.ArchiveName = d.DisplayName;
        // CREATE_NAME and whatever follows it go to the fixed part, so that the path columns can
        // be put in between. A, B, CREATE_NAME, CREATE_DATE becomes type name, A, B, picture path,
        // file path, CREATE_NAME, CREATE_DATE.
        afterConfigured = afterConfigured || d.FieldName == QLatin1String("CREATE_NAME");
        (afterConfigured ? fixed : configured) << d;
    }
    ArchiveIdCaption = globalId;
    ArchiveNameCaption = globalName;
    if (importFiles)
        configured << pathDescriptor(kPictureDir, QStringLiteral("图片路径")) << pathDescriptor(kFileDir, QStringLiteral("文件路径"));

    TFieldsData typeName;
    typeName.FieldName = QStringLiteral("ARCHIVE_TYPE_NAME");
    typeName.DisplayName = QStringLiteral("档案类别");
    typeName.TypeCode = QStringLiteral("C");
    typeName.DisplayWidth = 20;
    typeName.IsVisible = true;
    typeName.FooterText = QStringLiteral("合计");
    const QList<TFieldsData> all = QList<TFieldsData>{typeName} + configured + fixed;
    // The array keeps its length. Entries left over at the end are blanked, and an empty FieldName
    // marks them as unused, as the loop above reads it.
    for (int i = 0; i < arrays.ColumnDescriptors.length(); ++i)
        arrays.ColumnDescriptors[i] = i < all.size() ? all.at(i) : TFieldsData{};

    // The print fields: those of the staging table, offered in the detail-field list only.
    QList<TPrintFields> prints;
    // Unlike the columns, the print fields are taken from entry 0 on. Those kept move up over the
    // dropped ones, and the tail is blanked.
    for (int i = 0; i < arrays.PrintFields.length(); ++i) {
        TPrintFields p = arrays.PrintFields[i];
        if (p.FieldName.isEmpty() || reviewColumn(p.FieldName))
            continue;
        p.InMasterList = false;
        p.InDetailList = true;
        prints << p;
    }
    for (int i = 0; i < arrays.PrintFields.length(); ++i)
        arrays.PrintFields[i] = i < prints.size() ? prints.at(i) : TPrintFields{};
}

void ApplyIntakeFieldOrder(TZQQuery &query, db::Query &rows, bool importFiles)
{
    // Has to come first: the import setting then has the last word on whether the path columns
    // show, whatever the configured order says.
    ApplyFieldOrder(query, rows);
    for (const QString &c : {kPictureDir, kFileDir})
        if (db::Field *f = query.findField(c))
            f->setVisible(importFiles);
}

void BuildIntakeCheckArray(TCheckDataArray &rules, int numberingMode, const QString &idCaption, bool autoNumbered)
{
    BuildArchiveCheckArray(rules, numberingMode);
    // Mode 3 has no rule for the archive number at the front, so entry 0 is left as built; in the
    // other modes it gets the window's own caption for the number.
    if (numberingMode != 3 && !rules.isEmpty()) {
        rules[0].FailMessage = idCaption + QStringLiteral("重复");
        rules[0].AlwaysCheck = autoNumbered;
    }
}

void BuildIntakeInsertRules(TInsertDataArray &rules, bool autoNumbered)
{
    BuildArchiveInsertRules(rules, autoNumbered);
    // The review status is not a column of the staging store; the verification sets it.
    TInsertDataArray built;
    for (const TInsertData &r : rules)
        if (r.FieldName != QLatin1String("STATUS"))
            built.append(r);
    // The kept rules are copied back over the shortened array, so every rule behind STATUS moves
    // up one place. ApplyIntakeNumberingScope looks for ARCHIVE_ID at index 3 of the result.
    rules.setLength(built.length());
    for (int i = 0; i < built.length(); ++i)
        rules[i] = built[i];
    // Needs at least one rule left in the array. The prefix joins "K" with ComputerId, so the
    // prefixes of two desktops differ when their ComputerId does.
    rules[0].IdPrefix = QStringLiteral("K") + ComputerId;
}

void BuildIntakeEditRules(TEditDataArray &rules)
{
    BuildArchiveEditRules(rules);
}

void SetIntakeCheckScope(TCheckDataArray &rules, int mode, const QString &condition, const QVariantList &params)
{
    // Outside mode 3 entry 0 is the number's rule, which has its own scope. The last entry is
    // never touched: with 5 rules, mode 1 sets entries 1 to 3 and mode 3 sets entries 0 to 3.
    const int first = mode == 3 ? 0 : 1;
    for (int i = first; i < rules.length() - 1; ++i) {
        rules[i].ExtraCondition = condition;
        rules[i].ExtraParams = params;
    }
}

void ApplyIntakeNumberingScope(TCheckDataArray &rules, TInsertDataArray *counter, int mode, const QString &typeId,
                               bool warnings)
{
    // In mode 3 nothing is scoped, not even the other rules when warnings is set.
    if (mode == 3)
        return;
    const TNumberingScope check = NumberingCheckScope(mode, typeId);
    // The field name is compared as well as the position, so a differently built array is left
    // unchanged instead of having the wrong rule scoped.
    if (!rules.isEmpty() && rules[0].KeyField == QLatin1String("ARCHIVE_ID")) {
        rules[0].ExtraCondition = check.Condition;
        rules[0].ExtraParams = check.Params;
    }
    // The counter is optional and takes its own scope, separate from the one for the duplicate
    // check, since the range numbers are counted in may differ from the range they must be unique
    // in.
    if (counter && counter->length() > 3 && (*counter)[3].FieldName == QLatin1String("ARCHIVE_ID")) {
        const TNumberingScope count = NumberingCounterScope(mode, typeId);
        (*counter)[3].CounterScope = count.Condition;
        (*counter)[3].CounterParams = count.Params;
    }
    // The remaining rules share the duplicate check's condition, not the counter's.
    if (warnings)
        SetIntakeCheckScope(rules, mode, check.Condition, check.Params);
}
