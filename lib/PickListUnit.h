#pragma once
// The look-up pick lists of the configurable text columns TEXT_FIELD1..18 and
// DETAIL_TEXT_FIELD1..18: the entries of the column's pick-list table that contain the value
// going in, shown in the selection dialog "数据选择窗口"; the chosen entry comes out.

#include "platform/ui/Form.h"

#include <QString>
#include <memory>

class QTableWidget;
namespace db { class Query; }
namespace ui { class Button; }

// The selection dialog over the rows of its query.
class TPickListForm : public ui::Form {
    Q_OBJECT
public:
    explicit TPickListForm(QWidget *owner = nullptr);
    ~TPickListForm() override;

    db::Query *Query_Select;
    QTableWidget *DBGrid;
    ui::Button *button_ok;
    ui::Button *button_close;

    // Shows the query's rows (after the caller opened it and set the labels).
    void loadRows();
    // Moves the query to the row selected in the grid.
    void syncQuery();

    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void DBGridDblClick();

private:
    std::unique_ptr<db::Query> m_query;
};

// Column n (1..18). value: the filter going in, the chosen entry coming out; pickState: set to
// "0" when an entry was chosen, else left as it was.
void SelectTextField(int n, QString &value, QString &pickState, const QString &caption);
void SelectDetailTextField(int n, QString &value, QString &pickState, const QString &caption);
