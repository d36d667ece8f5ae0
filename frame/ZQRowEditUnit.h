#pragma once
// The steps the modal row editors share (the pick-list editor, the template catalogue editor):
// each is a plain form over the rows of one small table, with a value edit, the list of rows, a
// row of buttons and a cached query that every user may add to, edit and delete from. The
// windows keep their controls and their order, captions, statements, keys and buttons.

#include "frame/ZQFormStepsUnit.h"

class TZQDBEdit;
class TZQNDBGrid;

// Binds the query, the value edit and the list to a new data source of the form that follows
// the buttons; the query puts the focus into the value edit ("ZQDBEdit1") when a row is added or
// edited and knows the list and the data source.
TZQDataSource *BindRowEditor(ui::Form *form, TZQQuery *query, TZQDBEdit *valueEdit, TZQNDBGrid *list,
                             const TFollowedButtons &buttons);

// Closing is refused while a row is added or edited: "必须保存或取消新增、修改的数据".
void RefuseCloseWhileEditing(const db::Query *query, bool &canClose);

// Hands the value edit's text to its field (a value typed but not yet handed over is saved too)
// and saves the row being added or edited; the list takes the focus once the rows browse again.
void SaveEditedRow(TZQQuery *query, TZQDBEdit *valueEdit, QWidget *list);

// Drops the row being added or edited; the list takes the focus.
void CancelEditedRow(TZQQuery *query, QWidget *list);

// A double click on a row stands for the OK button.
void OkOnDoubleClick(TZQQuery *query, ui::Button *ok);

// Runs the handler (guarded, as an event handler) when a row of the list is double-clicked.
void OnListDoubleClick(TZQNDBGrid *list, ui::Form *form, std::function<void()> handler);

// Hands the form's events, the list's double click and the data source's state change to the
// editor's handlers (FormCreate, FormShow, FormKeyDown, FormCloseQuery, FormDestroy,
// DBGridDblClick, DSStateChange).
template <class Editor>
void WireRowEditor(Editor *editor)
{
    OnListDoubleClick(editor->DBGrid, editor, [editor] { editor->DBGridDblClick(editor->DBGrid); });
    editor->DS->OnStateChange = [editor](QObject *s) { editor->DSStateChange(s); };
    editor->OnCreate = [editor](QObject *s) { editor->FormCreate(s); };
    editor->OnShow = [editor](QObject *s) { editor->FormShow(s); };
    editor->OnKeyDown = [editor](QObject *s, int &k, Qt::KeyboardModifiers m) { editor->FormKeyDown(s, k, m); };
    editor->OnCloseQuery = [editor](QObject *s, bool &c) { editor->FormCloseQuery(s, c); };
    editor->OnDestroy = [editor](QObject *s) { editor->FormDestroy(s); };
}
