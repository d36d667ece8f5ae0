#pragma once
// The choosers of the function library. The option dialogs "打印选择窗口" (one way out, "确定";
// or "确定" and "关闭") and the pick-a-row dialog belong to the component layer; the routines
// here reach them through TOptionChooser, which those dialogs implement, with the factory the
// program registers at start-up (RegisterComponentServices). TSelectReportForm: two radio
// buttons the caller captions.

#include "platform/ui/Form.h"

#include <functional>
#include <memory>

class QDialog;

namespace ui {
class RadioGroup;
class RadioButton;
class Button;
}

// An option dialog: the caller sets the items (and may preselect one), shows the dialog and
// reads the chosen item (from 1) after OK.
class TOptionChooser {
public:
    virtual ~TOptionChooser() = default;
    virtual QDialog *ChooserDialog() = 0;
    virtual ui::RadioGroup *Options() = 0;
    virtual int ChosenItem() const = 0;
    // A taller dialog for a long list: its client height and its radio group's height.
    virtual void SetHeights(int clientHeight, int groupHeight) = 0;
};
// OkOnly: the dialog's only way out is "确定"; WithClose: "关闭" closes it without a choice.
enum class TOptionChooserKind { OkOnly, WithClose };
using TOptionChooserFactory = std::function<std::unique_ptr<TOptionChooser>(TOptionChooserKind)>;
void SetOptionChooserFactory(TOptionChooserFactory factory);

class TSelectReportForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSelectReportForm(QWidget *owner = nullptr);

    ui::RadioButton *RadioButton1;
    ui::RadioButton *RadioButton2;
    ui::RadioButton *RadioButton3;   // hidden, never shown
    ui::Button *button_ok;

    void button_okClick();
};

// The option choosers: the chosen 1-based index, 0 when the dialog was closed without OK.
int ChooseOption2(int preselected, const QString &text1, const QString &text2, const QString &caption);
int ChooseOption3(int preselected, const QString &text1, const QString &text2, const QString &text3,
                  const QString &caption);
int ChooseOption4(const QString &text1, const QString &text2, const QString &text3,
                  const QString &text4, const QString &caption);
int ChooseQueryOption2(const QString &text1, const QString &text2, const QString &caption);
int ChooseQueryOption3(const QString &text1, const QString &text2, const QString &text3,
                       const QString &caption);
int ChooseQueryOption2Preset(int preselected0, const QString &text1, const QString &text2,
                             const QString &caption);
// " ORDER BY " + alias + "." + the chosen column, or empty.
QString ChooseOrderBy(const QStringList &captions, const QStringList &columns,
                      const QString &alias, const QString &caption);
