#pragma once
// What the two read-only record displays share: the header strip with its title line, the
// field panel over Panel1 laid out from the configuration, the record query the editors show
// (QyMaster, never edited), and one row of buttons at the bottom. The base dialog's edit
// buttons are hidden; the navigation buttons step through the opener's dataset (EditDataSet).

#include "archive/FieldPanelUnit.h"
#include "frame/ZQBasePopEditShowFormUnit.h"

#include <QPointer>
#include <initializer_list>
#include <utility>

class TZQ3DLabel;
class TZQPanel;
class TZQQuery;

class TRecordDisplayForm : public TZQBasePopEditShowForm {
    Q_OBJECT
public:
    // The client area is 951 wide; panelHeight is the field area's height.
    TRecordDisplayForm(QWidget *owner, TFieldKind kind, int clientHeight, int panelHeight);

    ui::Panel *Panel4;          // the header strip
    TZQPanel *ZQPanel1;
    TZQ3DLabel *Label240;       // the title line
    TFieldPanel *FieldPanel;
    TZQQuery *QyMaster;         // the record shown

    // The title line's text, stretched across the strip and centred.
    void ShowTitleLine(const QString &text);

protected:
    void resizeEvent(QResizeEvent *e) override;
    // The visible buttons and their lefts, in one row at the given top of Panel2.
    void setButtonRow(int top, std::initializer_list<std::pair<ui::Button *, int>> buttons);

private:
    int m_panelHeight;
    int m_buttonTop = 22;
    QList<std::pair<ui::Button *, int>> m_buttons;
};
