/*
 * Builds the template designer's small modal dialogs in code and turns what the user enters into
 * plain values. The shared base places the OK and cancel buttons, and each derived constructor
 * adds its own controls. The accessors read those controls or, for colours, two stored members.
 * Nothing here changes a report: the values wait until the caller reads them.
 */
#include "reports/DesignerDialogsUnit.h"

#include "components/ZQEditUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Interaction.h"

#include <QSpinBox>

namespace {

// A count typed into a digits-only box; a text that is no whole number raises the conversion
// error, which the application reports.
int countOf(const TZQEdit *edit)
{
    bool ok = false;
    // An empty box fails the conversion as well, so it raises rather than counting as 0.
    const int n = edit->text().trimmed().toInt(&ok);
    if (!ok)
        throw core::ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(edit->text()));
    return n;
}

QColor qcolorOf(TColorRef c) { return colorOfRef(c); }

// Packs red into the low byte, then green, then blue, and drops alpha: red 255, green 128, blue 0
// gives 0x0080FF.
TColorRef refOf(const QColor &c)
{
    return TColorRef(c.red()) | (TColorRef(c.green()) << 8) | (TColorRef(c.blue()) << 16);
}

} // namespace

TDesignerDialog::TDesignerDialog(QWidget *owner, const QString &name, const QString &caption, int width, int height)
    : ui::Form(owner)
{
    setObjectName(name);
    setCaption(caption);
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(width, height);
    OkButton = new ui::Button(this, QStringLiteral("确定"));
    ui::setName(OkButton, QStringLiteral("OkButton"));
    // Both buttons are placed from the right and bottom edges: at width 262 OK starts at 86 and
    // cancel at 174, which leaves 8 pixels on the right.
    ui::setBounds(OkButton, width - 176, height - 34, 80, 26);
    OkButton->setDefault(true);
    OkButton->setModalResult(ui::mrOk);
    CancelButton = new ui::Button(this, QStringLiteral("取消"));
    ui::setName(CancelButton, QStringLiteral("CancelButton"));
    ui::setBounds(CancelButton, width - 88, height - 34, 80, 26);
    CancelButton->setCancel(true);
    CancelButton->setModalResult(ui::mrCancel);
}

// ---- new table

TfrmNewTable::TfrmNewTable(QWidget *owner)
    : TDesignerDialog(owner, QStringLiteral("frmNewTable"), QStringLiteral("请输入表格的行列的数目"), 262, 118)
{
    // Adds one labelled box. The label goes back through the reference parameter into Label1 or
    // Label2, the edit through the return value.
    auto box = [this](const QString &caption, const QString &value, int top, ui::Label *&label) {
        label = new ui::Label(this, caption);
        ui::setBounds(label, 40, top + 2, 40, 20);
        auto *edit = new TZQEdit(this);
        ui::setBounds(edit, 84, top, 120, 22);
        // Digits, backspace and Enter only; three digits are more than a page holds.
        edit->EditType = etInteger;
        edit->setMaxLength(3);
        edit->setText(value);
        return edit;
    };
    RowsEdit = box(QStringLiteral("行："), QStringLiteral("10"), 14, Label1);
    ui::setName(RowsEdit, QStringLiteral("RowsEdit"));
    ColumnsEdit = box(QStringLiteral("列："), QStringLiteral("6"), 46, Label2);
    ui::setName(ColumnsEdit, QStringLiteral("ColumnsEdit"));
}

// Parsed on each call, so a box without a number raises here, not while the user types.
int TfrmNewTable::Rows() const { return countOf(RowsEdit); }
int TfrmNewTable::Columns() const { return countOf(ColumnsEdit); }

// ---- borders

TBorderForm::TBorderForm(QWidget *owner)
    : TDesignerDialog(owner, QStringLiteral("BorderForm"), QStringLiteral("边框线"), 300, 204)
{
    GroupBox1 = new ui::GroupBox(this, QStringLiteral("边框线"));
    ui::setBounds(GroupBox1, 8, 6, 284, 120);
    // Builds one edge's line and hands back two controls: the spin box through the reference, the
    // check box as the result.
    auto row = [this](const QString &caption, int top, QSpinBox *&width) {
        auto *check = new ui::CheckBox(GroupBox1, caption);
        ui::setBounds(check, 16, top, 90, 20);
        auto *label = new ui::Label(GroupBox1, QStringLiteral("线宽"));
        ui::setBounds(label, 132, top + 1, 36, 18);
        width = new QSpinBox(GroupBox1);
        width->setRange(1, 2);
        ui::setBounds(width, 172, top - 1, 60, 22);
        return check;
    };
    LeftCheck = row(QStringLiteral("左边线"), 22, LeftWidth);
    TopCheck = row(QStringLiteral("上边线"), 46, TopWidth);
    RightCheck = row(QStringLiteral("右边线"), 70, RightWidth);
    BottomCheck = row(QStringLiteral("下边线"), 94, BottomWidth);
    AllButton = new ui::Button(this, QStringLiteral("添加全部"));
    ui::setBounds(AllButton, 8, 134, 90, 26);
    NoneButton = new ui::Button(this, QStringLiteral("取消全部"));
    ui::setBounds(NoneButton, 104, 134, 90, 26);
    // Captures only this, and each handler takes its own copy, so the handlers stay valid after
    // the constructor's local is gone. The widths are left as they are.
    auto setAll = [this](bool on) {
        for (ui::CheckBox *c : {LeftCheck, TopCheck, RightCheck, BottomCheck})
            c->setChecked(on);
    };
    AllButton->OnClick = [setAll](QObject *) { setAll(true); };
    NoneButton->OnClick = [setAll](QObject *) { setAll(false); };
}

// The spin boxes clamp to 1 and 2, so an edge of width 0 shows as 1 and one of width 3 as 2.
void TBorderForm::LoadCell(const TReportCell &cell)
{
    LeftCheck->setChecked(cell.FLeftEdge.visible);
    TopCheck->setChecked(cell.FTopEdge.visible);
    RightCheck->setChecked(cell.FRightEdge.visible);
    BottomCheck->setChecked(cell.FBottomEdge.visible);
    LeftWidth->setValue(cell.FLeftEdge.width);
    TopWidth->setValue(cell.FTopEdge.width);
    RightWidth->setValue(cell.FRightEdge.width);
    BottomWidth->setValue(cell.FBottomEdge.width);
}

// ---- diagonals

TDiagonalForm::TDiagonalForm(QWidget *owner)
    : TDesignerDialog(owner, QStringLiteral("DiagonalForm"), QStringLiteral("斜线设置"), 260, 150)
{
    GroupBox1 = new ui::GroupBox(this, QStringLiteral("斜线"));
    ui::setBounds(GroupBox1, 8, 6, 244, 100);
    // The order here fixes the index in Checks and must match the bits array in Diagonals().
    const char *captions[] = {"左斜线1", "左斜线2", "左斜线3", "右斜线1", "右斜线2", "右斜线3"};
    for (int i = 0; i < 6; ++i) {
        auto *c = new ui::CheckBox(GroupBox1, QString::fromUtf8(captions[i]));
        ui::setName(c, QStringLiteral("CheckBox%1").arg(i + 1));
        // Fills two columns of three, downwards first: i = 4 gives column 1, row 1, so left 132
        // and top 46.
        ui::setBounds(c, 16 + (i / 3) * 116, 22 + (i % 3) * 24, 100, 20);
        Checks << c;
    }
}

// Index i of Checks stands for bits[i]: with the first and fifth boxes checked the result is
// LeftDiagonal1 | RightDiagonal2, with none it is 0.
quint32 TDiagonalForm::Diagonals() const
{
    const quint32 bits[] = {LeftDiagonal1, LeftDiagonal2, LeftDiagonal3, RightDiagonal1, RightDiagonal2, RightDiagonal3};
    quint32 out = 0;
    for (int i = 0; i < 6; ++i)
        if (Checks[i]->isChecked())
            out |= bits[i];
    return out;
}

// ---- colours

TColorForm::TColorForm(QWidget *owner)
    : TDesignerDialog(owner, QStringLiteral("ColorForm"), QStringLiteral("颜色设置"), 280, 150)
{
    Sample = new ui::Panel(this);
    ui::setName(Sample, QStringLiteral("Sample"));
    Sample->setCaption(QStringLiteral("颜色设置"));
    Sample->setBevelOuter(ui::Bevel::Lowered);
    ui::setBounds(Sample, 8, 8, 170, 96);
    TextButton = new ui::Button(this, QStringLiteral("前景色"));
    ui::setName(TextButton, QStringLiteral("TextButton"));
    ui::setBounds(TextButton, 190, 20, 80, 26);
    BackButton = new ui::Button(this, QStringLiteral("背景色"));
    ui::setName(BackButton, QStringLiteral("BackButton"));
    ui::setBounds(BackButton, 190, 58, 80, 26);
    TextButton->OnClick = [this](QObject *) { TextButtonClick(); };
    BackButton->OnClick = [this](QObject *) { BackButtonClick(); };
    // Shows the members' initial colours; otherwise the sample would keep its default palette
    // until a colour is chosen.
    showSample();
}

void TColorForm::showSample()
{
    QPalette p = Sample->palette();
    p.setColor(QPalette::Window, qcolorOf(m_back));
    p.setColor(QPalette::WindowText, qcolorOf(m_text));
    // A plain child widget lets its parent's background through, so without this the Window colour
    // might not be painted.
    Sample->setAutoFillBackground(true);
    Sample->setPalette(p);
    Sample->update();
}

void TColorForm::TextButtonClick()
{
    // An empty optional means no colour was chosen: the member and the sample stay as they were.
    if (std::optional<QColor> c = ui::interaction().colorDialog(this, qcolorOf(m_text))) {
        m_text = refOf(*c);
        showSample();
    }
}

void TColorForm::BackButtonClick()
{
    if (std::optional<QColor> c = ui::interaction().colorDialog(this, qcolorOf(m_back))) {
        m_back = refOf(*c);
        showSample();
    }
}

// ---- vertical split

TVSplitForm::TVSplitForm(QWidget *owner)
    : TDesignerDialog(owner, QStringLiteral("VSplitForm"), QStringLiteral("横向拆分单元格"), 220, 110)
{
    GroupBox1 = new ui::GroupBox(this, QStringLiteral("拆分个数"));
    ui::setBounds(GroupBox1, 8, 6, 204, 58);
    PartsEdit = new QSpinBox(GroupBox1);
    ui::setName(PartsEdit, QStringLiteral("PartsEdit"));
    // The spin box keeps its value in this range, so Parts() needs no check of its own.
    PartsEdit->setRange(2, 50);
    PartsEdit->setValue(2);
    ui::setBounds(PartsEdit, 16, 22, 172, 24);
}

int TVSplitForm::Parts() const { return PartsEdit->value(); }
