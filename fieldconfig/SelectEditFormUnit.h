#pragma once
// TSelectEditForm: the pick-list editor. One window serves every pick list (the values offered
// for one text column): the caller configures it for a column, a caption and the list's table
// with SetLookupTable, opens its Query, shows it modally and, after OK, reads the chosen value
// from Query's current row. In the same window the user adds, edits, deletes and filters the
// list's values; every user may maintain the shared pick lists.
//
//   auto *f = ui::createForm<TSelectEditForm>();
//   f->SetLookupTable("TEXT_FIELD1", "保密等级", "ZQ_TEXT_FIELD1_TABLE ");
//   f->Query->OpenData();
//   if (f->showModal() == ui::mrOk) value = f->Query->fieldByName("TEXT_FIELD1").asString();
//   f->free();

#include "components/ZQEditUnit.h"
#include "lib/ZQFun.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TZQQuery;
class TZQDataSource;
class TZQNDBGrid;
namespace db { class UpdateSql; }

// True for a pick-list table and its value column (blanks around the table name ignored):
// ZQ_TEXT_FIELDn_TABLE / TEXT_FIELDn, ZQ_DETAIL_TEXT_FIELDn_TABLE / DETAIL_TEXT_FIELDn
// (n = 1 ... 18) and ZQ_LEND_NAME_TABLE / LEND_NAME.
bool IsPickListTable(const QString &table, const QString &column);

class TSelectEditForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSelectEditForm(QWidget *owner = nullptr);
    ~TSelectEditForm() override;

    ui::Panel *Panel1, *Panel3, *Panel2;
    ui::Label *Label1;
    TZQDBEdit *ZQDBEdit1;     // the value while a row is added or edited
    TZQEdit *ZQEdit1;         // the filter; shows the current value in browse state
    TZQNDBGrid *DBGrid;
    ui::Button *button_add, *button_edit, *button_delete, *button_save, *button_cancel, *button_All,
        *button_Ok, *button_close;
    TZQQuery *Query;
    TZQDataSource *DS;
    db::UpdateSql *UpdateSQL1;

    // Configures the window for one list; call it before Query is opened. A table and column
    // that are not one of the pick lists raise core::InvalidOperation: the names go into SQL.
    void SetLookupTable(const QString &column, const QString &caption, const QString &table);

    QString LookupSql() const { return FLookupSql; }
    QString LookupCaption() const { return FLookupCaption; }
    QString LookupField() const { return FLookupField; }
    QString LookupTable() const { return FLookupTable; }
    const TFieldsDataArray &FieldsData() const { return FFieldsData; }
    const TCheckDataArray &CheckData() const { return FCheckData; }

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void FormCloseQuery(QObject *sender, bool &canClose);
    void FormDestroy(QObject *sender);
    void button_addClick(QObject *sender);
    void button_editClick(QObject *sender);
    void button_deleteClick(QObject *sender);
    void button_saveClick(QObject *sender);
    void button_cancelClick(QObject *sender);
    void button_AllClick(QObject *sender);
    void button_OkClick(QObject *sender);
    void button_closeClick(QObject *sender);
    void DBGridDblClick(QObject *sender);
    void ZQEdit1KeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void QueryAfterScroll(db::Query &dataSet);
    void QueryAfterPost(db::Query &dataSet);
    void DSStateChange(QObject *sender);

    void InitLookupQuery(TZQQuery *query);
    void InitLookupDataSource(TZQDataSource *dataSource);

private:
    bool editing() const;

    QString FLookupSql;
    QString FLookupCaption;
    QString FLookupField;
    QString FLookupTable;
    TFieldsDataArray FFieldsData;
    TCheckDataArray FCheckData;
    TInsertDataArray FInsertData;
    TEditDataArray FEditData;
};

// Runs the editor for one column as the record dialogs do: configured, opened, shown modally,
// freed. True after OK, with value set to the chosen row's value; false (value untouched)
// otherwise.
bool SelectFromPickList(const QString &column, const QString &caption, const QString &table, QString &value);
