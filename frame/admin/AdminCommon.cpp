/*
 * Builds the rule records, SQL statements, labelled controls and list printouts that
 * administration windows are put together from. The rule builders fill plain structures and return
 * them by value, so a window can still adjust a rule before handing it to its query.
 * SetTableUpdateSql writes the three statements of a table from its column names, LabelledEdit
 * places an edit beside a PlainLabel, and ListReport lays out a whole report from a list of
 * columns.
 */
#include "frame/admin/AdminCommon.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/Component.h"
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QStyle>

namespace admin {

TFieldsData Column(const QString &field, const QString &caption, const QString &type, bool required, bool shown,
                   const QString &findKind, const QString &valueList)
{
    TFieldsData d;
    d.FieldName = field;
    d.DisplayName = caption;
    d.TypeCode = type;
    d.IsRequired = required;
    d.IsVisible = shown;
    d.FindKind = findKind;
    d.ValueList = valueList;
    return d;
}

TCheckData UniqueRule(const QString &sqlHead, const QStringList &fields, const QString &message, QWidget *focus)
{
    TCheckData c;
    // KeyParts has a fixed size, so fields beyond its end are left out of the comparison; with two
    // fields, parts 0 and 1 are filled and the others keep their defaults.
    for (int i = 0; i < fields.size() && i < int(c.KeyParts.size()); ++i) {
        c.KeyParts[size_t(i)].FieldName = fields[i];
        c.KeyParts[size_t(i)].SqlField = fields[i];
        c.KeyParts[size_t(i)].TypeCode = QStringLiteral("C");
    }
    c.SqlHead = sqlHead;
    // value(0) yields an empty string for an empty list, where an index would be out of range.
    c.KeyField = fields.value(0);
    c.FailMessage = message;
    c.MustBeAbsent = true;
    c.FocusTarget = focus;
    return c;
}

TInsertData FixedValue(const QString &field, const QString &value)
{
    TInsertData r;
    r.FieldName = field;
    r.InsertKind = QStringLiteral("A");
    r.FillValue = value;
    return r;
}

TInsertData Counter(const QString &field, int width, const QString &prefix, const QString &scope)
{
    TInsertData r;
    r.FieldName = field;
    r.InsertKind = QStringLiteral("C");
    r.CounterLength = width;
    r.IdPrefix = prefix;
    r.CounterScope = scope;
    return r;
}

TEditData Stamp(const QString &field, const QString &value)
{
    TEditData e;
    e.FieldName = field;
    e.FillValue = value;
    return e;
}

// The user name and date are read while the rules are built, so a window that stays open keeps
// these values until it builds its rules again. The rules are appended, so calling this twice on
// one array would add the stamps twice.
void AddCreateStamps(TInsertDataArray &rules)
{
    rules.append(FixedValue(QStringLiteral("CREATE_NAME"), CurrentUserName));
    rules.append(FixedValue(QStringLiteral("CREATE_DATE"), CurrentDate));
}

TEditDataArray EditStamps()
{
    return {Stamp(QStringLiteral("EDIT_NAME"), CurrentUserName), Stamp(QStringLiteral("EDIT_DATE"), CurrentDate)};
}

// For table T with columns A and B and key A this gives "UPDATE T SET A = :A, B = :B WHERE A =
// :OLD_A", "INSERT INTO T (A, B) VALUES (:A, :B)" and "DELETE FROM T WHERE A = :OLD_A". Both lists
// must hold at least one name, or the statements are incomplete. The names go into the text
// unquoted, so they must be plain identifiers fixed in code.
void SetTableUpdateSql(db::UpdateSql &update, const QString &table, const QStringList &columns,
                       const QStringList &keys)
{
    QStringList sets, values, where;
    for (const QString &c : columns) {
        sets << c + QStringLiteral(" = :") + c;
        values << QStringLiteral(":") + c;
    }
    for (const QString &k : keys)
        where << k + QStringLiteral(" = :OLD_") + k;
    update.modifySql().setText(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                               + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
    update.insertSql().setText(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                               + QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + QStringLiteral(")"));
    update.deleteSql().setText(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ")
                               + where.join(QStringLiteral(" AND ")));
}

ui::Label *PlainLabel(QWidget *parent, const QString &caption, int left, int top, int width)
{
    auto *l = new ui::Label(parent, caption);
    ui::setBounds(l, left, top, width, 20);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QList<QIcon> TreePictures()
{
    QStyle *style = QApplication::style();
    return {style->standardIcon(QStyle::SP_DirClosedIcon), style->standardIcon(QStyle::SP_DirOpenIcon),
            style->standardIcon(QStyle::SP_FileIcon)};
}

// The edit starts 6 units after the label's end: with left 10 and labelWidth 60 it stands at 76.
// The label is right-aligned, so its caption ends next to the edit whatever its length.
TZQDBEdit *LabelledEdit(QWidget *parent, const QString &name, const QString &caption, int left, int top,
                        int labelWidth, int editWidth, TZQDataSource *source, const QString &field)
{
    PlainLabel(parent, caption, left, top, labelWidth);
    auto *e = new TZQDBEdit(parent);
    ui::setName(e, name);
    ui::setBounds(e, left + labelWidth + 6, top, editWidth, 21);
    e->setDataSource(source);
    e->setDataField(field);
    return e;
}

} // namespace admin

#include "platform/report/Report.h"

namespace admin {

std::shared_ptr<report::Report> ListReport(const QString &title, const QString &subtitle,
                                           const QList<ReportColumn> &columns, db::Query *data, int rowsPerPage)
{
    auto r = std::make_shared<report::Report>();
    r->Title = title;
    r->DataSet = data;
    r->RowsPerPage = rowsPerPage;
    r->FillLastPage = true;
    // An empty language code counts as GB, so the font is settled even before a language is
    // chosen.
    const bool gb = LanguageCode.isEmpty() || LanguageCode == QLatin1String("GB");
    r->Font = gb ? report::TextStyle{QStringLiteral("宋体"), 10, false}
                 : report::TextStyle{QStringLiteral("新細明體"), 11, false};
    const int width = r->PaperSize.width() - r->LeftMargin - r->RightMargin;

    report::Band &head = r->addBand(report::Band::Title, 170);
    report::Element &t = head.label(0, 0, width, 110, title, report::Align::Center);
    t.style = {r->Font.family, 16, true};
    if (!subtitle.isEmpty())
        head.label(0, 115, width, 50, subtitle);

    report::Band &captions = r->addBand(report::Band::ColumnHeader, 70);
    report::Band &detail = r->addBand(report::Band::Detail, 62);
    // x is the left edge of the current column in both bands, which keeps captions and cells
    // aligned. Widths of 200, 1000 and 600 put the columns at 0, 200 and 1200 and end at 1800; the
    // caller has to keep the sum within the printable width computed above.
    int x = 0;
    for (const ReportColumn &c : columns) {
        captions.frame(x, 0, c.width, 70);
        captions.label(x, 0, c.width, 70, c.caption, report::Align::Center).style.bold = true;
        detail.frame(x, 0, c.width, 62);
        if (c.runningNumber)
            detail.system(x, 0, c.width, 62, report::SystemValue::DetailNumber, report::Align::Center);
        else
            detail.text(x, 0, c.width, 62, c.field);
        x += c.width;
    }

    report::Band &footer = r->addBand(report::Band::PageFooter, 70);
    footer.label(0, 10, 90, 60, QStringLiteral("共:"));
    footer.system(90, 10, 110, 60, report::SystemValue::PageCount, report::Align::Center);
    footer.label(200, 10, 60, 60, QStringLiteral("页"));
    footer.label(320, 10, 90, 60, QStringLiteral("第:"));
    footer.system(410, 10, 110, 60, report::SystemValue::PageNumber, report::Align::Center);
    footer.label(520, 10, 60, 60, QStringLiteral("页"));
    // These two are measured from the right margin: the caption covers the 200 units that end at
    // width - 360, exactly where the 360 units of the date begin.
    footer.label(width - 560, 10, 200, 60, QStringLiteral("打印日期:"), report::Align::Right);
    footer.system(width - 360, 10, 360, 60, report::SystemValue::PrintDate);
    return r;
}

} // namespace admin
