#include "lib/PickListUnit.h"

#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"

#include <QHeaderView>
#include <QTableWidget>

TPickListForm::TPickListForm(QWidget *owner)
    : ui::Form(owner), m_query(std::make_unique<db::Query>())
{
    setObjectName(QStringLiteral("SelectForm"));
    setCaption(QStringLiteral("数据选择窗口"));
    setBorderStyle(ui::BorderStyle::Sizeable);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(652, 350);
    setKeyPreview(true);
    Query_Select = m_query.get();
    Query_Select->setObjectName(QStringLiteral("Query_Select"));

    DBGrid = new QTableWidget(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->horizontalHeader()->setStretchLastSection(true);
    ui::setBounds(DBGrid, 0, 0, 652, 310);

    button_ok = new ui::Button(this, QStringLiteral("确认[F3]"));
    button_ok->setObjectName(QStringLiteral("button_ok"));
    button_ok->setDefault(true);
    button_ok->setModalResult(ui::mrOk);
    ui::setBounds(button_ok, 440, 318, 95, 27);
    button_close = new ui::Button(this, QStringLiteral("关闭[F12]"));
    button_close->setObjectName(QStringLiteral("button_close"));
    button_close->setCancel(true);
    button_close->setModalResult(ui::mrCancel);
    ui::setBounds(button_close, 545, 318, 95, 27);

    OnKeyDown = [this](QObject *s, int &key, Qt::KeyboardModifiers m) { FormKeyDown(s, key, m); };
    connect(DBGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { DBGridDblClick(); });
}

TPickListForm::~TPickListForm()
{
    try {
        m_query->close();
    } catch (...) {
    }
}

void TPickListForm::loadRows()
{
    db::Query &q = *Query_Select;
    const int columns = q.fieldCount();
    DBGrid->clear();
    DBGrid->setColumnCount(columns);
    QStringList labels;
    for (int i = 0; i < columns; ++i)
        labels.append(q.field(i).displayLabel());
    DBGrid->setHorizontalHeaderLabels(labels);
    DBGrid->setRowCount(0);
    int row = 0;
    for (q.first(); !q.eof(); q.next(), ++row) {
        DBGrid->insertRow(row);
        for (int i = 0; i < columns; ++i)
            DBGrid->setItem(row, i, new QTableWidgetItem(q.field(i).asString()));
    }
    q.first();
    if (row > 0)
        DBGrid->setCurrentCell(0, 0);
}

void TPickListForm::syncQuery()
{
    const int row = DBGrid->currentRow();
    if (row >= 0 && Query_Select->active() && !Query_Select->isEmpty())
        Query_Select->setRecNo(row + 1);
}

void TPickListForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3 || key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        setModalResult(ui::mrOk);
    } else if (key == Qt::Key_F12) {
        key = 0;
        setModalResult(ui::mrCancel);
    }
}

void TPickListForm::DBGridDblClick()
{
    if (Query_Select->active() && !Query_Select->isEmpty())
        button_ok->performClick();
}

namespace {

void selectFromPickList(const QString &column, const QString &table, QString &value,
                        QString &pickState, const QString &caption)
{
    std::unique_ptr<TPickListForm> form(ui::createForm<TPickListForm>(nullptr));
    form->DBGrid->setStyleSheet(QStringLiteral("QTableWidget { background-color: %1; }")
                                    .arg(ColorOf(DefaultEditColor).name()));
    db::Query &q = *form->Query_Select;
    q.setDatabaseName(DossaroSQLDataBase);
    SetSqlWithParams(q,
                     QStringLiteral("SELECT %1 FROM %2 WHERE %1 LIKE :VALUE ORDER BY %1").arg(column, table),
                     {{QStringLiteral("VALUE"), QStringLiteral("%") + value + QStringLiteral("%")}});
    q.open();
    q.fieldByName(column).setDisplayLabel(caption);
    if (q.isEmpty()) {
        MessageWarn(QStringLiteral("不能找到符合查找条件的") + caption);
        return;
    }
    form->loadRows();
    ForceFocus(form.get());
    if (form->showModal() == ui::mrOk) {
        form->syncQuery();
        pickState = QStringLiteral("0");
        value = q.fieldByName(column).asString();
    }
}

} // namespace

void SelectTextField(int n, QString &value, QString &pickState, const QString &caption)
{
    if (n < 1 || n > 18)
        throw core::RangeError(QStringLiteral("No pick list for text column %1").arg(n));
    selectFromPickList(QStringLiteral("TEXT_FIELD%1").arg(n), QStringLiteral("ZQ_TEXT_FIELD%1_TABLE").arg(n),
                       value, pickState, caption);
}

void SelectDetailTextField(int n, QString &value, QString &pickState, const QString &caption)
{
    if (n < 1 || n > 18)
        throw core::RangeError(QStringLiteral("No pick list for detail text column %1").arg(n));
    selectFromPickList(QStringLiteral("DETAIL_TEXT_FIELD%1").arg(n),
                       QStringLiteral("ZQ_DETAIL_TEXT_FIELD%1_TABLE").arg(n), value, pickState, caption);
}
