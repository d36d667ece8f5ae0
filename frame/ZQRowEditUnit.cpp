/*
 * Shared steps for forms that edit the rows of one query through a value edit and a list.
 * BindRowEditor comes first and ties the query, both controls and the buttons to one data source;
 * the save, cancel and close steps then go by the query's state or act on its current row.
 */
#include "frame/ZQRowEditUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "lib/ZQFun.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

TZQDataSource *BindRowEditor(ui::Form *form, TZQQuery *query, TZQDBEdit *valueEdit, TZQNDBGrid *list,
                             const TFollowedButtons &buttons)
{
    query->ActiveControl = QStringLiteral("ZQDBEdit1");
    query->DBNGride = list;
    TZQDataSource *dataSource = NewFormDataSource(form, query);
    FollowButtons(dataSource, buttons);
    query->ZQDS = dataSource;
    valueEdit->setDataSource(dataSource);
    list->setDataSource(dataSource);
    return dataSource;
}

void RefuseCloseWhileEditing(const db::Query *query, bool &canClose)
{
    if (IsEditing(query)) {
        MessageWarn(QStringLiteral("必须保存或取消新增、修改的数据"));
        canClose = false;
    }
}

void SaveEditedRow(TZQQuery *query, TZQDBEdit *valueEdit, QWidget *list)
{
    if (IsEditing(query)) {
        if (db::Field *f = query->findField(valueEdit->dataField()))
            f->setAsString(valueEdit->text());
        query->SaveData();
    }
    // The state is read again because SaveData may leave the row in edit or insert; the focus then
    // stays where it is and the user can correct the value.
    if (query->state() == db::dsBrowse)
        list->setFocus();
}

void CancelEditedRow(TZQQuery *query, QWidget *list)
{
    query->CancelData();
    list->setFocus();
}

void OkOnDoubleClick(TZQQuery *query, ui::Button *ok)
{
    if (query->active() && !query->isEmpty())
        ok->performClick();
}

void OnListDoubleClick(TZQNDBGrid *list, ui::Form *form, std::function<void()> handler)
{
    // The form is the connection's context object, so Qt drops the connection when the form is
    // destroyed and the captured form pointer is not used after that.
    QObject::connect(list, &QAbstractItemView::doubleClicked, form,
                     [form, handler = std::move(handler)] { ui::guarded(form, handler); });
}
