#pragma once
// The page set-up of report templates. TPelwinForm is the base of the margin dialogs: it is made
// only through its second constructor (the plain one refuses). TMarginForm "报表属性设置" edits
// the margins of a template file or of a template held as a stream (a template that came from
// the database) through a hidden report control; its "Setup" button opens the printer set-up.

#include "platform/ui/Form.h"

#include <QByteArray>
#include <QString>

class QSpinBox;
class TReportControl;

namespace ui {
class Button;
class GroupBox;
class Label;
class SpeedButton;
}

// The tag of the constructor that builds the form.
struct TPelwinCreate {};

class TPelwinForm : public ui::Form {
    Q_OBJECT
public:
    // Refuses: raises core::Error "不允许调用该方法".
    explicit TPelwinForm(QWidget *owner);
    TPelwinForm(QWidget *owner, TPelwinCreate);
};

class TMarginForm : public TPelwinForm {
    Q_OBJECT
public:
    explicit TMarginForm(QWidget *owner);   // refuses, as the base does
    TMarginForm(QWidget *owner, TPelwinCreate);

    ui::GroupBox *GroupBox1 = nullptr;
    QSpinBox *TopEdit = nullptr, *BottomEdit = nullptr, *LeftEdit = nullptr, *RightEdit = nullptr;
    ui::SpeedButton *SetupButton = nullptr;
    ui::Button *OkButton = nullptr, *CancelButton = nullptr;
    TReportControl *ReportControl1 = nullptr;

    bool FromFile = false;
    bool FromStream = false;
    QString FileName;
    QByteArray *Stream = nullptr;
    bool ResultFlag() const { return m_result; }

    // Fills the dialog from the template; file errors raise core::Error.
    void LoadMarginValues();
    void OkClick();
    void SetupClick();
    void CancelClick();

private:
    void build();
    bool m_result = false;
    bool m_paperChanged = false;
};

// The dialog on a template file, or on a template stream (replaced when confirmed).
TMarginForm *CreateMarginForm(QWidget *owner, const QString &fileName);
TMarginForm *CreateMarginForm(QWidget *owner, QByteArray *stream);
