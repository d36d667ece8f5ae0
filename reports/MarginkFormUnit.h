#pragma once
// TMarginkForm "报表属性设置": the page set-up of the template designer. It edits the margins of
// the designer's table in whole millimetres and its paper: a custom size typed in millimetres
// (TSetPrintPaperForm) or a standard paper chosen in the printer set-up. "取消" puts back the
// paper the table had; "确定" sets the margins.

#include "reports/MarginFormUnit.h"

#include <functional>

class QSpinBox;
class TReportControl;

namespace ui {
class Button;
class GroupBox;
class Label;
class SpeedButton;
}

class TMarginkForm : public TPelwinForm {
    Q_OBJECT
public:
    explicit TMarginkForm(QWidget *owner);   // refuses, as the base does
    TMarginkForm(QWidget *owner, TPelwinCreate);

    ui::GroupBox *GroupBox1;
    QSpinBox *LeftEdit, *TopEdit, *RightEdit, *BottomEdit;
    ui::SpeedButton *SetupButton;
    ui::Button *OkButton, *CancelButton;

    // The designer's table and how the designer fits it into its window after a paper change.
    TReportControl *ReportControl = nullptr;
    std::function<void()> ZoomToWindow;

    // Fills the margins from the table, remembers its paper and page size and hands the paper
    // to the printer's device mode, so that the printer set-up starts from it.
    void LoadFromControl();
    void SetupClick();
    void OkClick();
    void CancelClick();

private:
    void build();
    void zoomToWindow();
    qint32 m_paperSize = 0, m_orientation = 0, m_paperLength = 0, m_paperWidth = 0;
    int m_pageWidth = 0, m_pageHeight = 0;
    int m_customWidth = 0, m_customHeight = 0;
};
