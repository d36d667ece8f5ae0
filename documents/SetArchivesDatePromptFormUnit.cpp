/*
 * Asks for one entry of a caller-supplied list and a number of days, and hands both back as
 * trimmed text. Run drives the dialog: it fills the list before showing the window, because
 * FormShow looks the stored setting up among the entries. Pressing the button and closing the
 * window both lead to ValuesAccepted, whose verdict reaches Run's caller through Accepted.
 * Settings are only read here, never written.
 */
#include "documents/SetArchivesDatePromptFormUnit.h"

#include "components/ZQEditUnit.h"
#include "lib/SharedSettingsUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/ui/TabOrder.h"

#include <QRegularExpression>
#include <QScopeGuard>

TSetArchivesDatePromptForm::TSetArchivesDatePromptForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SetArchivesDatePromptForm"));
    setCaption(QStringLiteral("档案提醒字段选择设置窗口"));
    setPosition(ui::Position::MainFormCenter);
    setBorderIcons(false);   // no close box: "确定" (also Esc) is the way out
    Label1 = new ui::Label(this, QStringLiteral("提醒字段选择"));
    ui::setName(Label1, QStringLiteral("Label1"));
    Label2 = new ui::Label(this, QStringLiteral("提醒天数输入"));
    ui::setName(Label2, QStringLiteral("Label2"));
    ZQDBComboBox1 = new TZQComboBox(this, ui::ComboStyle::DropDownList);
    ui::setName(ZQDBComboBox1, QStringLiteral("ZQDBComboBox1"));
    ZQEdit1 = new TZQEdit(this);
    ui::setName(ZQEdit1, QStringLiteral("ZQEdit1"));
    ZQEdit1->EditType = etInteger;
    // The same limit as the one-to-four-digit pattern in ValuesAccepted; change the two together.
    ZQEdit1->setMaxLength(4);
    Button_ok = new ui::Button(this, QStringLiteral("确定"));
    ui::setName(Button_ok, QStringLiteral("Button_ok"));
    Button_ok->setCancel(true);
    Button_ok->OnClick = [this](QObject *s) { Button_okClick(s); };
    Label1->setGeometry(16, 18, 84, 21);
    ZQDBComboBox1->setGeometry(104, 18, 170, 21);
    Label2->setGeometry(16, 50, 84, 21);
    ZQEdit1->setGeometry(104, 50, 80, 21);
    Button_ok->setGeometry(112, 86, 75, 25);
    ui::setTabOrder(ZQDBComboBox1, 1);
    ui::setTabOrder(ZQEdit1, 2);
    ui::setTabOrder(Button_ok, 3);
    OnShow = [this](QObject *s) { FormShow(s); };
    OnCloseQuery = [this](QObject *s, bool &c) { FormCloseQuery(s, c); };
    setClientSize(298, 124);
    setFixedSize(size());
}

void TSetArchivesDatePromptForm::FormShow(QObject *)
{
    for (TZQEditFamily *control : {static_cast<TZQEditFamily *>(ZQDBComboBox1), static_cast<TZQEditFamily *>(ZQEdit1)}) {
        control->ColorNotOnFocus = ui::Color(DefaultEditColor);
        control->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    }
    ZQDBComboBox1->setColor(ui::Color(DefaultEditColor));
    ZQEdit1->setColor(ui::Color(DefaultEditColor));
    const QString stored = ReadTextSetting(QStringLiteral("提醒名称"));
    const QStringList items = ZQDBComboBox1->items();
    // The search runs from the end, so of two equal entries the later one is selected. A stored
    // name that is not in the list selects nothing here.
    for (int i = int(items.size()) - 1; i >= 0; --i)
        if (items.at(i) == stored) {
            ZQDBComboBox1->setItemIndex(i);
            break;
        }
    ZQEdit1->setText(QString::number(ReminderDays));
}

bool TSetArchivesDatePromptForm::ValuesAccepted(bool showMessages)
{
    // Without a chosen column the days do not matter, so even an empty days box passes.
    if (ZQDBComboBox1->text().trimmed().isEmpty())
        return true;
    const QString days = ZQEdit1->text().trimmed();
    // "0", "30" and "0030" match; "-5", "1.5" and "12345" do not.
    static const QRegularExpression whole(QStringLiteral("^[0-9]{1,4}$"));
    QString refusal;
    if (days.isEmpty())
        refusal = QStringLiteral("必须输入提醒天数");
    else if (!whole.match(days).hasMatch())
        refusal = QStringLiteral("提醒天数必须是整数");
    if (refusal.isEmpty())
        return true;
    if (showMessages) {
        MessageWarn(refusal);
        ZQEdit1->setFocus();
    }
    return false;
}

void TSetArchivesDatePromptForm::Button_okClick(QObject *)
{
    if (!ValuesAccepted(true))
        return;
    // Set before the window closes, so that a close query that follows finds it true and skips the
    // second check.
    Accepted = true;
    if (inModalRun())
        setModalResult(ui::mrOk);
    else
        close();
}

// The close flag is left as it came: bad days never keep the window open here, they only leave
// Accepted false.
void TSetArchivesDatePromptForm::FormCloseQuery(QObject *, bool &)
{
    // Closed by the window system (the dialog has no close box): the values count only when
    // they pass the check.
    if (!Accepted)
        Accepted = ValuesAccepted(false);
}

bool TSetArchivesDatePromptForm::Run(const QStringList &items, QString &chosenText, QString &daysText)
{
    auto *dialog = ui::createForm<TSetArchivesDatePromptForm>(nullptr);
    // Frees the dialog on every way out, also when showModal throws. The return value below is
    // read before the guard runs.
    auto freeDialog = qScopeGuard([dialog] { dialog->free(); });
    dialog->ZQDBComboBox1->setItems(items);
    ForceFocus(dialog);
    dialog->showModal();
    // Both texts are filled even when the result is false, so the caller has to look at the result
    // before using them.
    chosenText = dialog->ZQDBComboBox1->text().trimmed();
    daysText = dialog->ZQEdit1->text().trimmed();
    return dialog->Accepted;
}
