/*
 * Lets the user choose one row of a query in a grid; the row chosen is the query's current one.
 * The caller must open the query before showing, because FormShow takes the column widths from its
 * fields. Keys, buttons and a double click all end in one of two modal results, OK or cancel.
 */
#include "components/SelectFormUnit.h"

#include <QHeaderView>
#include <cmath>

TSelectForm::TSelectForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SelectForm"));
    setCaption(QStringLiteral("数据选择窗口"));
    setBorderStyle(ui::BorderStyle::Sizeable);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(660, 384);
    setKeyPreview(true);
    Query_Select = new db::Query(this);
    Query_Select->setObjectName(QStringLiteral("Query_Select"));
    Source_Select = new dbui::DataSource(this);
    Source_Select->setObjectName(QStringLiteral("Source_Select"));
    Source_Select->setDataSet(Query_Select);
    DBGrid = new TZQNDBGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    ui::setBounds(DBGrid, 0, 0, 660, 340);
    DBGrid->setDataSource(Source_Select);
    DBGrid->SetRowFill(true);
    Button1 = new ui::Button(this, QStringLiteral("确认[F3]"));
    Button1->setObjectName(QStringLiteral("Button1"));
    ui::setBounds(Button1, 200, 348, 100, 28);
    Button1->setDefault(true);
    Button1->setModalResult(ui::mrOk);
    Button2 = new ui::Button(this, QStringLiteral("关闭[F12]"));
    Button2->setObjectName(QStringLiteral("Button2"));
    ui::setBounds(Button2, 360, 348, 100, 28);
    Button2->setCancel(true);
    Button2->setModalResult(ui::mrCancel);
    OnShow = [this](QObject *s) { FormShow(s); };
    OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { FormKeyDown(s, k, m); };
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] { DBGridDblClick(); });
}

TSelectForm::~TSelectForm()
{
    // Unhooked before the query closes, so the grid no longer follows it while the window is going
    // down.
    Source_Select->setDataSet(nullptr);
    Query_Select->close();
}

QList<int> TSelectForm::SpreadWidths(const QList<int> &widths)
{
    QList<int> out = widths;
    const int n = int(widths.size());
    if (n == 0)
        return out;
    int s = 0;
    for (int w : widths)
        s += w;
    if (s < 102) {
        // Each column gains the same amount: 10, 20 and 30 sum to 60, d = 42 / 3 - 1 = 13, giving
        // 23, 33 and 43.
        const int d = int(std::nearbyint((102.0 - s) / n - 1));
        for (int &w : out)
            w += d;
    } else {
        // A column gives up one to four times d, depending on how many times d it is wide: 100, 50
        // and 12 sum to 162, d = 60 / 3 - 1 = 19, so 100 (over 3 x 19 = 57) drops to 81 and the
        // other two stay.
        const int d = int(std::nearbyint((s - 102.0) / n - 1));
        for (int &w : out) {
            if (w > 10 * d) w -= 4 * d;
            else if (w > 8 * d) w -= 3 * d;
            else if (w > 6 * d) w -= 2 * d;
            else if (w > 3 * d) w -= d;
        }
    }
    return out;
}

void TSelectForm::FormShow(QObject *)
{
    QList<int> widths;
    for (db::Field *f : Query_Select->fieldList())
        widths << f->displayWidth();
    const QList<int> spread = SpreadWidths(widths);
    const QList<db::Field *> fields = Query_Select->fieldList();
    for (int i = 0; i < fields.size(); ++i)
        fields[i]->setDisplayWidth(spread[i]);
    DBGrid->setFocus();
}

void TSelectForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    // Key preview brings these keys here before the grid sees them; 0 marks them as used.
    if (key == Qt::Key_F3 || key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        setModalResult(ui::mrOk);
    } else if (key == Qt::Key_F12) {
        key = 0;
        setModalResult(ui::mrCancel);
    }
}

void TSelectForm::DBGridDblClick()
{
    // A double click on an empty grid must not count as a choice.
    if (Query_Select->active() && !Query_Select->isEmpty())
        Button1->performClick();
}
