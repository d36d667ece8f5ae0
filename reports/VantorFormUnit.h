#pragma once
// TVantorForm: the template designer. A page-sized table of cells (TReportControl) whose cells
// hold fixed texts, field markers ({field} of the master list, [field] of the detail list),
// variables and functions (<name>), display formats, fonts, borders, diagonals, colours and
// pictures. A template is stored in the database (a catalogue row and its body in the printing
// window's template table) or in a file; the designer previews and prints it through its own
// run time with the data of the window that prints.
//
// Where "保存" writes: catalogue mode first (the body of TemplateId in TemplateTable), else file
// mode (FileName, or save-as when it is empty); with neither mode on, "保存" stores nothing.
//
//   auto *d = ui::createForm<TVantorForm>(owner);
//   d->DesignFields = fields; d->PrintIndex = ...; d->PrintType = "M"; d->TemplateTable = ...;
//   d->TemplateId = id; d->LoadCatalogueTemplate();     // Edit only
//   d->showModal(); d->free();

#include "lib/OtherFunUnit.h"
#include "lib/ZQFun.h"
#include "platform/print/LogFont.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Form.h"

#include <QByteArray>
#include <QPointer>
#include <optional>

class QScrollArea;
class TReportControl;
class TReportRunTime;
class TZQQuery;
class TZQComboBox;
class TZQListBox;
namespace ui {
class Button;
class Label;
class MainMenu;
class MenuItem;
class Panel;
class PopupMenu;
class SpeedButton;
class ToolBar;
class ToolButton;
}

// The template file named on the program's command line, which every designer window opens when
// it is created (empty: none). The program's main routine sets it.
void SetDesignerStartFiles(const QStringList &files);
QStringList DesignerStartFiles();

class TVantorForm : public ui::Form {
    Q_OBJECT
public:
    explicit TVantorForm(QWidget *owner = nullptr);
    ~TVantorForm() override;

    // ---- inputs set by the opener before the window shows (all may be empty)
    TPrintFieldsArray DesignFields;
    QPointer<TZQQuery> ListQuery;
    QString DatabaseName;
    QString PrintIndex;
    QString PrintType;          // "M" or "MD": the type of catalogue rows made and listed here
    QString TemplateTable;
    QString MasterDataSetSpec, DetailDataSetSpec;
    QString CompanyValue;
    QString WorkDate, ImeName, UserName;
    ui::Color BrowseColor = 0, ColorOnFocus = 0, EditColor = 0;
    TSqlType SqlType = urSql_Server;

    // ---- template state
    QString FileName;
    QString TemplateId;
    QString TemplateTitle;
    // The body of TemplateId as this window last read or wrote it (none: not known); "保存"
    // refuses to write over a body that another desktop saved since.
    std::optional<QByteArray> StoredBody;
    bool FileMode = false;
    bool CatalogueMode = false;
    bool Saved = true;
    int Zoom = 100;

    // ---- components
    ui::MainMenu *MainMenu1;
    ui::MenuItem *N_File, *N_Open, *N_Close, *N_Save, *N_SaveAs, *N_PageSetup, *N_Exit;
    ui::MenuItem *N_Table, *N_NewTable, *N_InsertLine, *N_AppendLine, *N_DeleteLine, *N_InsertCell,
        *N_AppendCell, *N_DeleteCell, *N_Merge, *N_VSplit, *N_Unmerge;
    ui::MenuItem *N_Format, *N_Border, *N_Diagonal, *N_Font, *N_Color;
    ui::ToolBar *ToolBar1, *ToolBar2;
    ui::ToolButton *tb_Open, *tb_Close, *tb_Save, *tb_PageSetup, *tb_Print, *tb_Preview, *tb_Fit, *tb_ZoomIn,
        *tb_ZoomOut, *tb_Exit;
    ui::ToolButton *tb_NewTable, *tb_InsertLine, *tb_AppendLine, *tb_DeleteLine, *tb_InsertCell, *tb_AppendCell,
        *tb_DeleteCell, *tb_Merge, *tb_VSplit, *tb_Unmerge, *tb_Border, *tb_Diagonal, *tb_Font, *tb_Color,
        *tb_Picture, *tb_ClearPicture;
    ui::Panel *FontPanel, *FieldPanel;
    TZQComboBox *fontbox, *fontsize, *CellDispFormt, *Lsum;
    ui::SpeedButton *bold, *italic, *underline, *left1, *center1, *right1, *top1, *medium1, *bottom1;
    ui::Label *MasterLabel, *DetailLabel, *FormatLabel, *LsumLabel;
    TZQListBox *MasterListBox, *DetailListBox;
    ui::SpeedButton *MasterFieldButton, *DetailFieldButton;
    QScrollArea *ScrollBox1;
    TReportControl *ReportControl1;
    TReportRunTime *ReportRunTime1;
    ui::PopupMenu *PopupMenu1;

    // ---- operations
    void OpenTemplateFile(const QString &fileName);
    // Reads the body of TemplateId from TemplateTable (the print entry's Edit, before showing).
    bool LoadCatalogueTemplate();
    bool SaveTemplate();
    void UpdateOldies();
    void ZoomToWindow();
    void Recentre();
    // The page set-up; its modal result (1 after OK).
    int ShowDesignerPageSetup();
    // The font of the toolbar as a template font record.
    print::LogFont ToolbarFont() const;
    void ApplyToolbarFont();
    // Sets the toolbar from the cell selected last.
    void UpdateToolbar();
    bool HasCurrentCell() const;

    // ---- command handlers
    void OpenClick();
    void CloseClick();
    void SaveClick();
    void SaveAsClick();
    void PageSetupClick();
    void ExitClick();
    void NewTableClick();
    void InsertLineClick();
    void AppendLineClick();
    void DeleteLineClick();
    void InsertCellClick();
    void AppendCellClick();
    void DeleteCellClick();
    void MergeClick();
    void VSplitClick();
    void UnmergeClick();
    void BorderClick();
    void DiagonalClick();
    void FontClick();
    void ColorClick();
    void PrintClick();
    void PreviewClick();
    void FitClick();
    void ZoomInClick();
    void ZoomOutClick();
    void PictureClick();
    void ClearPictureClick();
    void MasterFieldClick();
    void DetailFieldClick();
    void FontChange();
    void AlignmentClick();
    void DisplayFormatChange();
    void LsumChange();

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void FormCloseQuery(QObject *sender, bool &canClose);
    void FormClose(QObject *sender, ui::CloseAction &action);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void build();
    ui::ToolButton *tool(ui::ToolBar *bar, const QString &caption, const QString &hint, void (TVantorForm::*handler)());
    ui::MenuItem *item(ui::MenuItem *menu, const QString &caption, void (TVantorForm::*handler)(),
                       const QKeySequence &key = {});
    void changed() { Saved = false; }
    // Saved, and the table as it was then (edits in the cells are found by it).
    void markSaved();
    QByteArray m_savedTable;
    void insertMarker(const QString &text);
    void insertField(TZQListBox *list, const QString &open, const QString &close);
    void saveAsDatabase();
    bool saveAsFile();
    void runReport(bool preview);
    void setZoomAndShow(int zoom);
    bool m_updatingToolbar = false;
};
