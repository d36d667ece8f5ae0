#pragma once
// Small pieces the administration windows share: column descriptors, uniqueness rules,
// insert and edit rules, the update statements of one table, and labelled editors on a panel.

#include "lib/ZQFun.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;
class TZQDataSource;
class TZQDBEdit;
namespace db { class UpdateSql; class Query; }
namespace ui { class Label; }

namespace admin {

// One column descriptor: caption, type code ("C", "N", "D"), required, shown, find kind.
TFieldsData Column(const QString &field, const QString &caption, const QString &type, bool required, bool shown,
                   const QString &findKind = {}, const QString &valueList = {});

// A rule that refuses a row when another row of the table holds the same key (the fields are
// text keys compared quoted). The first field is the rule's key field: when it has an insert
// rule, a clash fills it again instead of refusing the row.
TCheckData UniqueRule(const QString &sqlHead, const QStringList &fields, const QString &message,
                      QWidget *focus = nullptr);

TInsertData FixedValue(const QString &field, const QString &value);
TInsertData Counter(const QString &field, int width, const QString &prefix = {}, const QString &scope = {});
TEditData Stamp(const QString &field, const QString &value);

// The creation stamps (CREATE_NAME, CREATE_DATE) and edit stamps (EDIT_NAME, EDIT_DATE) of the
// logged-on user and the working date.
void AddCreateStamps(TInsertDataArray &rules);
TEditDataArray EditStamps();

// INSERT, UPDATE and DELETE of the table's columns, the row addressed by the key columns' old
// values.
void SetTableUpdateSql(db::UpdateSql &update, const QString &table, const QStringList &columns,
                       const QStringList &keys);

// A label and a data-aware edit of a field at (left, top) on the parent.
TZQDBEdit *LabelledEdit(QWidget *parent, const QString &name, const QString &caption, int left, int top,
                        int labelWidth, int editWidth, TZQDataSource *source, const QString &field);
ui::Label *PlainLabel(QWidget *parent, const QString &caption, int left, int top, int width);

// The category trees' pictures: 0 a closed folder, 1 an open one, 2 a category without children.
QList<QIcon> TreePictures();

} // namespace admin

#include <memory>
namespace report { class Report; }

namespace admin {

// One column of a list printout: its caption and the field it prints (or the line's running
// number), with its width in tenths of a millimetre.
struct ReportColumn {
    QString caption;
    QString field;
    int width = 300;
    bool runningNumber = false;
};

// A framed list printout on A4: the title (and a line under it, such as the unit's name) on the
// first page, the column captions on every page, one framed row per record (blank framed rows
// fill up the last page) and the footer "共: N 页  第: n 页  打印日期: date". The report font is
// "宋体" for the GB language code, "新細明體" otherwise.
std::shared_ptr<report::Report> ListReport(const QString &title, const QString &subtitle,
                                           const QList<ReportColumn> &columns, db::Query *data, int rowsPerPage);

} // namespace admin
