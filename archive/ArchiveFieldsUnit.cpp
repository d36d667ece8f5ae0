/*
 * Turns the rows of the field configuration into the arrays, rules and field order that an archive
 * list works with. Slot 0 of the arrays is fixed, configured columns follow from slot 1, and the
 * fixed columns come directly after the last configured one, so their positions depend on the
 * number of rows. SizeArchiveFieldArrays must run before ReloadArchiveFieldArrays, which writes by
 * index without resizing. A closed or empty query leads to a built-in column list. The rule for
 * the archive number takes its message from a caption global, so the arrays are to be reloaded
 * before the duplicate rules are built.
 */
#include "archive/ArchiveFieldsUnit.h"

#include "components/ZQQueryUnit.h"
#include "lib/FieldConfigUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/db/Query.h"

#include <cmath>

namespace {

// Slot 0 is taken, so 40 descriptors leave 40 - 1 - 9 = 30 slots for configured columns, and the
// print list leaves 40 - 1 - 6 = 33. The smaller number limits the rows, so raising kPrintFields
// alone admits no further column.
constexpr int kDescriptors = 40;
constexpr int kPrintFields = 40;
constexpr int kMasterPrintFields = 86;
// The descriptors after the configured columns: six audit columns, the record id, the type id
// and the type name; the print lists carry the six audit columns.
constexpr int kFixedDescriptors = 9;
constexpr int kFixedPrintFields = 6;

const QString kYes = QStringLiteral("是");

TFieldsData descriptor(const QString &field, const QString &caption, int width, const QString &type,
                       const QString &findKind, bool required = false, bool visible = true)
{
    TFieldsData d;
    d.FieldName = field;
    d.DisplayName = caption;
    d.DisplayWidth = width;
    d.TypeCode = type;
    d.FindKind = findKind;
    d.IsRequired = required;
    d.IsVisible = visible;
    return d;
}

TPrintFields printField(const QString &field, const QString &caption, bool inMaster, bool inDetail)
{
    TPrintFields p;
    p.FieldName = field;
    p.DisplayName = caption;
    p.DataSetTag = QStringLiteral("M");
    p.InMasterList = inMaster;
    p.InDetailList = inDetail;
    return p;
}

struct Audit {
    QString field, caption, type;
};
// The order here is the order of the slots after the configured columns. The type code also
// selects the find kind: D stays D, C becomes T.
const Audit kAudit[] = {{QStringLiteral("VERIFY_NAME"), QStringLiteral("审核人员"), QStringLiteral("C")},
                        {QStringLiteral("VERIFY_DATE"), QStringLiteral("审核日期"), QStringLiteral("D")},
                        {QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), QStringLiteral("C")},
                        {QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), QStringLiteral("D")},
                        {QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), QStringLiteral("C")},
                        {QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), QStringLiteral("D")}};

void fillFromRows(db::Query &rows, TArchiveFieldArrays &a)
{
    // At most 29 rows are configured (one per slot); rows the arrays cannot hold are left out.
    const int maxRows = std::min(kDescriptors - 1 - kFixedDescriptors, kPrintFields - 1 - kFixedPrintFields);
    // k counts the rows taken and is also the slot of the current one; it starts at 1 because the
    // caller fills slot 0. After the loop it is the offset of the fixed columns.
    int k = 0;
    for (rows.first(); !rows.eof() && k < maxRows; rows.next()) {
        ++k;
        const QString field = rows.fieldByName(QStringLiteral("FIELD_NAME")).asString();
        const QString caption = rows.fieldByName(QStringLiteral("FIELD_DISPLAY_NAME")).asString();
        const double width = StrToMoney(rows.fieldByName(QStringLiteral("FIELD_DISPLAY_WIDTH")).asString());
        // The width is read as text and rounded to a whole number, halves away from zero: 12.5
        // becomes 13.
        TFieldsData d = descriptor(field, caption, int(std::lround(width)),
                                   TypeCodeOfFieldType(rows.fieldByName(QStringLiteral("FIELD_TYPE")).asString()),
                                   rows.fieldByName(QStringLiteral("FIELD_FIND_TYPE")).asString());
        // The archive number is tested first, so it gets a count even if its configured type is
        // numeric; another column gets a sum if its type code is N.
        if (field == QLatin1String("ARCHIVE_ID"))
            d.FooterText = QStringLiteral("@Count");
        else if (d.TypeCode == QLatin1String("N"))
            d.FooterText = QStringLiteral("@Sum");
        a.ColumnDescriptors[k] = d;
        SetFieldCaptionGlobal(TFieldKind::Master, field, caption);
        if (rows.fieldByName(QStringLiteral("FIELD_ORDER_TYPE")).asString() == kYes) {
            a.SortCaptions << caption;
            a.SortFields << field;
        }
        a.PrintFields[k] = printField(field, caption, true, true);
        a.MasterPrintFields[k] = printField(field, caption, true, false);
    }
    // With three configured rows k is 3: the audit columns take slots 4 to 9, the record id 10,
    // the type id 11 and the type name 12. At the limit of 30 rows the type name lands in slot 39,
    // the last one.
    for (int i = 0; i < 6; ++i) {
        const Audit &audit = kAudit[i];
        a.ColumnDescriptors[k + 1 + i] =
            descriptor(audit.field, audit.caption, 0, audit.type, audit.type == QLatin1String("D") ? QStringLiteral("D")
                                                                                                    : QStringLiteral("T"));
        a.PrintFields[k + 1 + i] = printField(audit.field, audit.caption, true, true);
        a.MasterPrintFields[k + 1 + i] = printField(audit.field, audit.caption, true, false);
    }
    a.ColumnDescriptors[k + 7] =
        descriptor(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("记录编号"), 0, QStringLiteral("C"), {}, true, false);
    a.ColumnDescriptors[k + 8] =
        descriptor(QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_TYPE_ID"), 0, QStringLiteral("C"), {}, true, false);
    a.ColumnDescriptors[k + 9] = descriptor(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), 20,
                                            QStringLiteral("C"), {});
}

void fillBuiltIn(TArchiveFieldArrays &a)
{
    // These globals must be set before the table below, which takes its captions from them.
    ArchiveIdCaption = QStringLiteral("档案编号");
    ArchiveNameCaption = QStringLiteral("档案名称");
    DateField1Caption = QStringLiteral("档案日期");
    TextField1Caption = QStringLiteral("保密等级");
    TextField2Caption = QStringLiteral("存放位置");
    TextNoteCaption = QStringLiteral("档案备注");
    const TFieldsData builtIn[] = {
        descriptor(QStringLiteral("ARCHIVE_ID"), ArchiveIdCaption, 20, QStringLiteral("C"), QStringLiteral("T")),
        descriptor(QStringLiteral("ARCHIVE_NAME"), ArchiveNameCaption, 80, QStringLiteral("C"), QStringLiteral("T")),
        descriptor(QStringLiteral("DATE_FIELD1"), DateField1Caption, 0, QStringLiteral("D"), QStringLiteral("D")),
        descriptor(QStringLiteral("TEXT_FIELD1"), TextField1Caption, 20, QStringLiteral("C"), QStringLiteral("DT")),
        descriptor(QStringLiteral("TEXT_FIELD2"), TextField2Caption, 10, QStringLiteral("C"), QStringLiteral("DT")),
        descriptor(QStringLiteral("TEXT_NOTE"), TextNoteCaption, 120, QStringLiteral("C"), QStringLiteral("T")),
        descriptor(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), 0, QStringLiteral("C"), QStringLiteral("T")),
        descriptor(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), 0, QStringLiteral("D"), QStringLiteral("D")),
        descriptor(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), 0, QStringLiteral("C"), QStringLiteral("T")),
        descriptor(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), 0, QStringLiteral("D"), QStringLiteral("D")),
        descriptor(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("记录编号"), 0, QStringLiteral("C"), {}, true, false),
        descriptor(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), 20, QStringLiteral("C"), {})};
    // The entries take slots 1 to 12. The sort lists stay empty, because the caller has cleared
    // them and nothing is added here.
    for (int i = 0; i < 12; ++i)
        a.ColumnDescriptors[1 + i] = builtIn[i];
    // The first six entries go to the print lists, so the order of the table matters: an audit
    // column moved among them would appear on the reports.
    for (int i = 0; i < 6; ++i) {
        a.PrintFields[1 + i] = printField(builtIn[i].FieldName, builtIn[i].DisplayName, false, true);
        a.MasterPrintFields[1 + i] = printField(builtIn[i].FieldName, builtIn[i].DisplayName, true, false);
    }
}

TCheckData checkRule(const QString &field, const QString &sqlHead, const QString &message)
{
    // The SQL head ends with WHERE, so it is not a complete statement: a condition on the single
    // key part has to be added before it can run.
    TCheckData r;
    r.KeyParts[0].FieldName = field;
    r.KeyParts[0].SqlField = field;
    r.KeyParts[0].TypeCode = QStringLiteral("C");
    r.SqlHead = sqlHead;
    r.KeyField = field;
    r.FailMessage = message;
    r.MustBeAbsent = true;
    return r;
}

} // namespace

void SizeArchiveFieldArrays(TArchiveFieldArrays &arrays)
{
    arrays.ColumnDescriptors.setLength(kDescriptors);
    arrays.PrintFields.setLength(kPrintFields);
    arrays.MasterPrintFields.setLength(kMasterPrintFields);
}

void ReloadArchiveFieldArrays(db::Query &rows, TArchiveFieldArrays &a)
{
    // Clearing first matters because a shorter configuration writes fewer slots: going from five
    // rows to three, descriptor slots 13 and 14 would otherwise keep old columns. The bound of 40
    // is enough for MasterPrintFields too, since the code here fills it no higher than slot 36.
    for (int i = 0; i < kDescriptors; ++i) {
        a.ColumnDescriptors[i] = TFieldsData{};
        a.PrintFields[i] = TPrintFields{};
        a.MasterPrintFields[i] = TPrintFields{};
    }
    TFieldsData status = descriptor(QStringLiteral("STATUS"), QStringLiteral("状态"), 6, QStringLiteral("C"),
                                    QStringLiteral("B"));
    status.FooterText = QStringLiteral("合计");
    status.ValueList = QStringLiteral("已审核;未审核");
    a.ColumnDescriptors[0] = status;
    a.PrintFields[0] = printField(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), true, true);
    a.MasterPrintFields[0] = printField(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), true, false);
    // The fill code appends to these lists, so without clearing them a second reload would list
    // the choices twice.
    a.SortCaptions.clear();
    a.SortFields.clear();
    if (rows.active() && !rows.isEmpty())
        fillFromRows(rows, a);
    else
        fillBuiltIn(a);
}

void BuildArchiveCheckRules(TCheckDataArray &rules, int numberingMode,
                            const QList<std::pair<QString, QString>> &warned)
{
    const bool numbered = numberingMode != 3;
    // Read before the rebuild, since rules[0] is overwritten below. The KeyField test is needed
    // because after mode 3 slot 0 holds a warned column or the record id, and the AlwaysCheck of
    // the record id must not pass to the number.
    const bool keptAlwaysCheck = numbered && !rules.isEmpty() && rules[0].KeyField == QLatin1String("ARCHIVE_ID")
                                 && rules[0].AlwaysCheck;
    const int n = int(warned.size());
    // Two warned columns give four rules in a numbered mode: the number in 0, the warnings in 1
    // and 2, the record id in 3. In mode 3 they give three, with the warnings starting at 0.
    rules.setLength(numbered ? n + 2 : n + 1);
    int next = 0;
    if (numbered) {
        rules[0] = checkRule(QStringLiteral("ARCHIVE_ID"),
                             QStringLiteral("SELECT ARCHIVE_ID FROM ZQ_ARCHIVE_MASTER_TABLE WHERE "),
                             ArchiveIdCaption + QStringLiteral("重复"));
        rules[0].AlwaysCheck = keptAlwaysCheck;
        next = 1;
    }
    for (const auto &[field, caption] : warned) {
        rules[next] = checkRule(field, QStringLiteral("SELECT ARCHIVE_ID FROM ZQ_ARCHIVE_MASTER_TABLE WHERE "),
                                caption + QStringLiteral("重复,是否保存"));
        rules[next].AskOnly = true;
        ++next;
    }
    rules[next] = checkRule(QStringLiteral("ARCHIVE_RECORD_ID"),
                            QStringLiteral("SELECT ARCHIVE_RECORD_ID FROM ZQ_ARCHIVE_MASTER_TABLE WHERE "),
                            QStringLiteral("纪录编号重复"));
    rules[next].AlwaysCheck = true;
}

void BuildArchiveCheckArray(TCheckDataArray &rules, int numberingMode)
{
    QList<std::pair<QString, QString>> warned;
    {
        std::unique_ptr<db::Query> q = OpenSql(DossaroSQLDataBase,
            QStringLiteral("SELECT FIELD_NAME,FIELD_DISPLAY_NAME FROM SYS_ARCHIVE_FIELD_TABLE WHERE FIELD_TYPE = 'String' "
                           "AND FIELD_ITERATION = 1"));
        for (q->first(); !q->eof(); q->next())
            warned.append({q->fieldByName(QStringLiteral("FIELD_NAME")).asString(),
                           q->fieldByName(QStringLiteral("FIELD_DISPLAY_NAME")).asString()});
    }
    BuildArchiveCheckRules(rules, numberingMode, warned);
}

void BuildArchiveInsertRules(TInsertDataArray &rules, bool autoNumbered)
{
    // Kinds T and Y get a counter length and no value, while A gets the value to store. User name
    // and date are read at this moment, so the rules have to be rebuilt when either global
    // changes.
    auto rule = [](const QString &field, const QString &kind, const QString &value) {
        TInsertData r;
        r.FieldName = field;
        r.InsertKind = kind;
        r.FillValue = value;
        return r;
    };
    rules.setLength(autoNumbered ? 5 : 4);
    rules[0] = rule(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("T"), {});
    rules[0].CounterLength = 12;
    rules[0].IdPrefix = ComputerId;
    rules[1] = rule(QStringLiteral("CREATE_NAME"), QStringLiteral("A"), CurrentUserName);
    rules[2] = rule(QStringLiteral("CREATE_DATE"), QStringLiteral("A"), CurrentDate);
    rules[3] = rule(QStringLiteral("STATUS"), QStringLiteral("A"), QStringLiteral("未审核"));
    if (autoNumbered) {
        rules[4] = rule(QStringLiteral("ARCHIVE_ID"), QStringLiteral("Y"), {});
        rules[4].CounterLength = 10;
    }
}

void BuildArchiveEditRules(TEditDataArray &rules)
{
    rules.setLength(2);
    rules[0] = TEditData{QStringLiteral("EDIT_NAME"), {}, CurrentUserName};
    rules[1] = TEditData{QStringLiteral("EDIT_DATE"), {}, CurrentDate};
}

void SeedDefaultFields(TZQQuery &fieldQuery)
{
    fieldQuery.CloseData();
    fieldQuery.sql().setText(QStringLiteral("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE  ORDER BY FIELD_ORDER"));
    fieldQuery.OpenData();
    if (!fieldQuery.isEmpty())
        return;
    SeedDefaultFieldRows(*fieldQuery.database(), TFieldKind::Master);
    // The result was opened before the default rows were written, so it has to be read again to
    // contain them.
    fieldQuery.CloseData();
    fieldQuery.OpenData();
}

void ApplyFieldOrder(TZQQuery &query, db::Query &rows)
{
    // Fields are hidden first, so that one missing from the order applied below does not stay
    // visible from an earlier call.
    query.CloseData();
    for (db::Field *f : query.fieldList())
        f->setVisible(false);
    const int last = query.fieldCount() - 1;
    if (rows.active() && !rows.isEmpty()) {
        int k = 0;
        for (rows.first(); !rows.eof(); rows.next()) {
            // Counted even when the query has no such field, which leaves a gap in the target
            // positions. The first row goes to index 3, the second to 4, and rows past the end are
            // held at the last index.
            ++k;
            if (db::Field *f = query.findField(rows.fieldByName(QStringLiteral("FIELD_NAME")).asString()))
                f->setIndex(std::min(k + 2, last));
        }
    } else {
        const char *const order[] = {"ARCHIVE_ID", "ARCHIVE_NAME", "DATE_FIELD1", "TEXT_FIELD1", "TEXT_FIELD2",
                                     "TEXT_NOTE", "CREATE_NAME", "CREATE_DATE", "EDIT_NAME", "EDIT_DATE"};
        // Advances for fields that are found, so no gap is left here: without TEXT_FIELD1,
        // TEXT_FIELD2 goes to index 4 instead of 5.
        int index = 1;
        for (const char *name : order)
            if (db::Field *f = query.findField(QString::fromLatin1(name))) {
                f->setIndex(std::min(index++, last));
                f->setVisible(true);
            }
    }
    for (const char *name : {"ARCHIVE_ID", "ARCHIVE_NAME", "CREATE_NAME", "CREATE_DATE", "EDIT_NAME", "EDIT_DATE"})
        if (db::Field *f = query.findField(QString::fromLatin1(name)))
            f->setVisible(true);
}

TPrintRequest ArchiveListPrintRequest(const TArchiveFieldArrays &fields, TZQQuery *list,
                                      const QString &masterDataSetSpec)
{
    TPrintRequest request;
    request.PrintIndex = QStringLiteral("ArchiveForm");
    request.PrintKind = 1;
    request.SingleTableFields = fields.PrintFields;
    request.MasterDataSetSpec = masterDataSetSpec;
    request.TemplateTable = QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE");
    request.ExcelRowNumbers = true;
    request.ExcelEnabled = true;
    request.ExcelDataSet = list;
    request.ExcelReportName = QStringLiteral("档案资料");
    request.ExcelColumns.setLength(fields.PrintFields.length());
    // One Excel column is made for each print slot, empty ones included: with three configured
    // rows, slots 0 to 9 have names and 10 to 39 are blank.
    for (int i = 0; i < fields.PrintFields.length(); ++i)
        request.ExcelColumns[i] = TExcelFieldName{fields.PrintFields[i].FieldName, fields.PrintFields[i].DisplayName};
    return request;
}
