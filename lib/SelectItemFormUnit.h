#pragma once
// The option dialogs: TSelectItemForm (one way out, "确定") and TSelectItemQueryForm ("确定"
// and "关闭"); the caller sets the radio group's caption and items and may preselect one, and
// reads ItemNo (1-based) after OK. TSelectReportForm: two radio buttons the caller captions.

#include "platform/ui/Form.h"

namespace ui {
class RadioGroup;
class RadioButton;
class Button;
}

class TSelectItemForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSelectItemForm(QWidget *owner = nullptr);

    ui::RadioGroup *RadioGroup;
    ui::Button *button_ok;
    int ItemNo = 0;

    void button_okClick();
    void FormShow();

protected:
    TSelectItemForm(QWidget *owner, int clientHeight);
};

class TSelectItemQueryForm : public TSelectItemForm {
    Q_OBJECT
public:
    explicit TSelectItemQueryForm(QWidget *owner = nullptr);
    ui::Button *button_close;
};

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
