#pragma once
// The document query windows: across all archives, the documents and pictures attached to
// archive records (TArchiveMasterFileQueryForm) or to detail records
// (TArchiveDetailFileQueryForm), child windows of the main window. One window class serves both;
// the detail window joins its lists through the detail records and also finds on detail columns.
//
// The lists are narrowed by the archive category chosen in the tree (within the user's regions
// unless the user may see all of them) and by a find condition on the attachment's, the
// archive's or (detail window) the detail record's columns; the radio buttons switch between the
// document list and the picture list. From the current row it opens the owner record's read-only
// display, views or exports one stored file, or exports every listed file into a folder. Nothing
// is changed here.

#include "display/CategoryQueryFormUnit.h"
#include "frame/ZQAnalyzeFormUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/ZQFun.h"

#include <QVariantMap>
#include <memory>

class TZQDataSource;
class TZQThread;
namespace ui { class RadioButton; }

// The list statement of a window (detail or not) and view (pictures or not): the head, the find
// condition (with the document title read as the picture title in the picture view), the
// category condition, then the order by title.
QString FileQuerySql(bool detail, bool pictures, const QString &findWhere, const QString &typeWhere);

// The columns of the document list and of the document find set (10 entries); pictures: the
// picture list's columns.
TFieldsDataArray FileQueryColumns(bool pictures);

// The find condition that matches no row (a find cancelled on show), in both views.
inline const QString FileNoRowsWhere = QStringLiteral("(1 = 0)");

class TArchiveFileQueryForm : public TCategoryQueryForm<TZQAnalyzeForm> {
    Q_OBJECT
public:
    TArchiveFileQueryForm(bool detail, QWidget *owner = nullptr);
    ~TArchiveFileQueryForm() override;

    const bool Detail;

    ui::Panel *Panel1;              // the client area below the tool bar
    ui::Panel *PanelRadio;          // the centred row of the two radio buttons
    ui::RadioButton *RadioButton1, *RadioButton2;
    TZQNDBGrid *DBGrid1, *DBGrid2;
    TZQQuery *QyPicture;
    TZQDataSource *DSPicture;
    TZQQuery *QyFieldNameDetail = nullptr;
    db::UpdateSql *UPFieldNameDetail = nullptr;

    // ---- kept by the window
    QString FindCondition;
    int FindMode = 0;               // 1 document columns, 2 archive columns, 3 detail columns
    bool Loading = true;
    TFieldsDataArray DocumentFields, PictureFields, MasterFindFields, DetailFindFields;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void button_findClick(QObject *sender);
    void ZQTreeViewChange(QObject *sender, QTreeWidgetItem *node);
    void RadioButton1Click(QObject *sender);
    void RadioButton2Click(QObject *sender);
    void SpeedButton1Click(QObject *sender);   // the owner record
    void SpeedButton2Click(QObject *sender);   // one file
    void SpeedButton3Click(QObject *sender);   // every listed file
    void FindFormDialogPopupWindow(QString &value, QString &id, QString &fieldName);
    // The view or export of the current row's stored file of the document (picture) list.
    void OpenStoredFileOfView(bool pictures);

    // Build and open the list of the document (picture) view; nothing in the other view.
    void OpenDocumentQuery();
    void OpenPictureQuery();
    // The field configurations at creation and their find sets.
    void SeedDefaultFields();
    void ReloadMasterFieldArrays();
    void EnsureDetailFieldSettings();
    void ReloadDetailFieldArrays();

    bool PictureView() const;
    // The query and grid of the view shown.
    TZQQuery *ViewQuery() const;
    TFileServerClient &FileServer();
    // The progress window of the batch export (one of the window's own unless a test set one).
    TZQThread &Progress();
    TZQThread *ProgressThread = nullptr;

protected:
    // The panel below the tool bar, the panes and the radio row between the lists and the buttons.
    void layoutQueryPanes() override;

private:
    void openList(bool pictures);
    // The field set of a chooser answer: 1 documents, 2 archive columns, 3 detail columns.
    const TFieldsDataArray &findSet(int mode) const;
    void layoutRadioRow();

    std::unique_ptr<TFileServerClient> m_ownClient;
    std::unique_ptr<TZQThread> m_ownProgress;
};

class TArchiveMasterFileQueryForm : public TArchiveFileQueryForm {
    Q_OBJECT
public:
    explicit TArchiveMasterFileQueryForm(QWidget *owner = nullptr) : TArchiveFileQueryForm(false, owner) {}
};

class TArchiveDetailFileQueryForm : public TArchiveFileQueryForm {
    Q_OBJECT
public:
    explicit TArchiveDetailFileQueryForm(QWidget *owner = nullptr) : TArchiveFileQueryForm(true, owner) {}
};
