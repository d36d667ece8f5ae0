#pragma once
// The steps the lists of one owner record's rows share (the four attachment lists, the lend
// list): each is a pop-up list over the rows of one table that belong to the current row of the
// opener's dataset, with a record dialog on the list's query and buttons that move the owner.
// Each list keeps its table, columns, captions, rules, buttons and keys.

#include "frame/ZQAppPopFormUnit.h"
#include "frame/ZQFormStepsUnit.h"
#include "lib/ZQFun.h"

#include <QScopeGuard>
#include <QStringList>
#include <array>
#include <functional>

class TZQ3DLabel;
class TZQNDBGrid;
namespace db { class Query; class UpdateSql; }

// The text of the named field of the query's current row; empty without one or without the field.
QString CurrentFieldText(const db::Query *query, const QString &name);

// "number caption: number  name caption: name" of the owner's current row; without a name
// caption the number alone.
QString OwnerLineText(const db::Query *owner, const QString &numberCaption, const QString &numberColumn,
                      const QString &nameCaption, const QString &nameColumn);

// The list's query on its table in the archive database (the table's key kept), written through
// insert, modify and delete statements of the columns, the modify and delete ones by the where
// clause; the query knows the list's grid and data source.
void SetupOwnerListQuery(TZQAppPopForm *list, const QString &table, const QStringList &columns,
                         const QString &keyWhere);

// The four buttons that move the owner are the data source's navigation buttons.
void FollowOwnerMoves(TZQDataSource *dataSource, const std::array<ui::Button *, 4> &moves);

// A new row gets CREATE_NAME and CREATE_DATE, an edited row EDIT_NAME and EDIT_DATE: the
// session's user and date.
void AppendCreateStamps(TInsertDataArray &rules);
void SetEditStamps(TEditDataArray &rules);

// The owner line above the list, then the owner's rows: the statement with the owner's id as
// its one parameter.
void ShowOwnerRows(TZQAppPopForm *list, TZQ3DLabel *ownerLine, const QString &line, const QString &sql,
                   const QString &ownerParam, const QString &ownerId);

// The band of buttons below (two rows), the owner line above the grid.
void PlaceOwnerList(TZQAppPopForm *list, QWidget *ownerLine);

// Runs the list's record dialog on the list's query, adding a row or editing the current one,
// and frees it; setup hands the dialog what else it needs.
template <class Dialog>
void RunOwnerRowDialog(Dialog *dialog, TZQAppPopForm *list, bool add, const std::function<void(Dialog &)> &setup)
{
    auto freeDialog = qScopeGuard([dialog] { dialog->free(); });
    dialog->EditDataSet = list->Query;
    dialog->Rights = list->Rights;
    setup(*dialog);
    dialog->StartInAdd = add;
    dialog->StartInEdit = !add;
    ForceFocus(dialog);
    dialog->showModal();
}
