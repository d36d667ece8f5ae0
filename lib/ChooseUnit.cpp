/*
 * Runs modal option dialogs and returns the user's choice as a 1-based index, or 0 when the dialog
 * ends without OK. The public choosers only pick the dialog kind, items and preselection; the
 * local choose routine does the work with a dialog from the registered factory, which must be set
 * before the first call. ChooseOrderBy uses the same path and turns the index into an SQL clause.
 * TSelectReportForm is independent of the factory.
 */
#include "lib/ChooseUnit.h"

#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Interaction.h"

#include <QDialog>
#include <QRadioButton>
#include <memory>

namespace {

TOptionChooserFactory &optionChooserFactory()
{
    // Created on first use, so registration works whatever the order in which static objects of
    // the program are initialised.
    static TOptionChooserFactory factory;
    return factory;
}

} // namespace

void SetOptionChooserFactory(TOptionChooserFactory factory)
{
    optionChooserFactory() = std::move(factory);
}

TSelectReportForm::TSelectReportForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SelectReportForm"));
    setCaption(QStringLiteral("打印选择窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(371, 154);
    auto radio = [this](const char *name, int top) {
        auto *r = new ui::RadioButton(this);
        r->setObjectName(QString::fromLatin1(name));
        ui::setBounds(r, 40, top, 300, 20);
        return r;
    };
    RadioButton1 = radio("RadioButton1", 24);
    RadioButton2 = radio("RadioButton2", 56);
    RadioButton3 = radio("RadioButton3", 88);
    RadioButton3->hide();
    button_ok = new ui::Button(this, QStringLiteral("确定"));
    button_ok->setObjectName(QStringLiteral("button_ok"));
    button_ok->setCancel(true);
    ui::setBounds(button_ok, 148, 116, 75, 27);
    button_ok->OnClick = [this](QObject *) { button_okClick(); };
}

void TSelectReportForm::button_okClick()
{
    const bool third = RadioButton3->isChecked() && RadioButton1->isVisible();
    // Without a selection no modal result is set, so the form stays open after the warning.
    if (RadioButton1->isChecked() || RadioButton2->isChecked() || third) {
        setModalResult(ui::mrOk);
        return;
    }
    MessageWarn(QStringLiteral("必须选择一个选项"));
}

namespace {

// Makes the dialog, fills it, runs it and frees it; the 1-based choice or 0.
int choose(TOptionChooserKind kind, const QStringList &items, int preselected0, const QString &caption,
           const std::function<void(TOptionChooser &)> &adjust = {})
{
    if (!optionChooserFactory())
        throw core::InvalidOperation(QStringLiteral("no option chooser registered"));
    std::unique_ptr<TOptionChooser> chooser = optionChooserFactory()(kind);
    QDialog *dialog = chooser->ChooserDialog();
    dialog->setWindowTitle(caption);
    chooser->Options()->setItems(items);
    // An index outside the items, such as -1, is not passed on and the dialog keeps its own
    // initial selection.
    if (preselected0 >= 0 && preselected0 < items.size())
        chooser->Options()->setItemIndex(preselected0);
    if (adjust)
        adjust(*chooser);
    ForceFocus(dialog);
    // A dialog built on ui::Form runs through its own showModal; other dialogs go through the
    // interaction service.
    auto *form = qobject_cast<ui::Form *>(dialog);
    if ((form ? form->showModal() : ui::interaction().runModal(dialog)) != ui::mrOk)
        return 0;
    // Read while chooser still owns the dialog, which is freed on return.
    return chooser->ChosenItem();
}

} // namespace

int ChooseOption2(int preselected, const QString &text1, const QString &text2, const QString &caption)
{
    // Callers count from 1, choose from 0: preselected 2 becomes 1 and marks text2, while 0
    // becomes -1 and marks nothing.
    return choose(TOptionChooserKind::OkOnly, {text1, text2}, preselected - 1, caption);
}

int ChooseOption3(int preselected, const QString &text1, const QString &text2, const QString &text3,
                  const QString &caption)
{
    return choose(TOptionChooserKind::OkOnly, {text1, text2, text3}, preselected - 1, caption);
}

int ChooseOption4(const QString &text1, const QString &text2, const QString &text3,
                  const QString &text4, const QString &caption)
{
    // The 0 is a zero-based index here, so text1 is preselected.
    return choose(TOptionChooserKind::OkOnly, {text1, text2, text3, text4}, 0, caption);
}

int ChooseQueryOption2(const QString &text1, const QString &text2, const QString &caption)
{
    return choose(TOptionChooserKind::WithClose, {text1, text2}, 0, caption);
}

int ChooseQueryOption3(const QString &text1, const QString &text2, const QString &text3,
                       const QString &caption)
{
    return choose(TOptionChooserKind::WithClose, {text1, text2, text3}, 0, caption);
}

int ChooseQueryOption2Preset(int preselected0, const QString &text1, const QString &text2,
                             const QString &caption)
{
    // Unlike ChooseOption2 the preselection already counts from 0 and is passed unchanged; the
    // result still counts from 1.
    return choose(TOptionChooserKind::WithClose, {text1, text2}, preselected0, caption);
}

QString ChooseOrderBy(const QStringList &captions, const QStringList &columns,
                      const QString &alias, const QString &caption)
{
    QStringList items;
    // At most 12 captions are offered; later ones are dropped.
    for (int i = 0; i < captions.size() && i < 12; ++i)
        items.append(QStringLiteral("按") + captions.at(i) + QStringLiteral("排序"));
    const int k = choose(TOptionChooserKind::OkOnly, items, -1, caption, [&](TOptionChooser &chooser) {
        if (captions.size() > 8)
            chooser.SetHeights(252, 166);
    });
    // Covers closing without OK (0) and captions that outnumber the columns: with 5 captions and 4
    // columns, choosing the fifth gives an empty string.
    if (k < 1 || k > columns.size())
        return {};
    const QString column = columns.at(k - 1);
    // The leading blank lets the clause be appended to a statement: column TITLE with alias a
    // gives " ORDER BY a.TITLE".
    return alias.isEmpty() ? QStringLiteral(" ORDER BY ") + column
                           : QStringLiteral(" ORDER BY ") + alias + QLatin1Char('.') + column;
}
