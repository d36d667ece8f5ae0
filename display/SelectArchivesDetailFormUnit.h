#pragma once
// TSelectArchivesDetailForm: the modal list of the detail records of one archive (the current
// row of the opener's archive query). Details are added and edited in the detail record dialog
// on this window's own query, deleted one at a time or all at once together with their stored
// documents and pictures (the file server queues the files first and removes them only after the
// rows are gone), imported from a workbook, printed with their archive, and listed archive by
// archive with the navigation buttons, which move the opener's query itself.
//
// The opener creates the window, sets the public fields below, shows it modally and frees it.
// From the archive window it is used in full; from the lending query it is read-only (rights
// with the documents right only, no QyMaster, no print fields, "设置" hidden).

#include "frame/ZQAppPopFormUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/OtherFunUnit.h"

#include <QPointer>
#include <QStringList>
#include <memory>

class TZQ3DLabel;
class TZQThread;
namespace ui { class SpeedButton; }

class TSelectArchivesDetailForm : public TZQAppPopForm {
    Q_OBJECT
public:
    explicit TSelectArchivesDetailForm(QWidget *owner = nullptr);
    ~TSelectArchivesDetailForm() override;

    ui::Button *Button_AllDelete, *button_File, *button_Picture;
    ui::Button *button1_first, *button1_prior, *button1_next, *button1_last;
    TZQ3DLabel *Label240;
    ui::Panel *PanelShow;
    TZQQuery *QyFieldName;
    db::UpdateSql *UPFieldName;

    // ---- set by the opener
    QPointer<TZQQuery> MasterDataSet;          // its current row is the archive
    TPrintFieldsArray MasterPrintFields;        // the archive window's master-detail print fields (shared)
    TZQThread *ProgressThread = nullptr;        // handed to the document and picture lists
    QPointer<ui::SpeedButton> OpenerButton;     // re-captioned after the designer ran
    TFileServerClient *FileServerClient = nullptr;

    // ---- kept by the window
    bool AutoNumbered = false;                  // the setting "档案明细编号"
    TFieldsDataArray FieldsData;
    TPrintFieldsArray DetailPrintFields;
    QStringList SortCaptions, SortFields;
    QString SortClause;                         // asked once for the window's life

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void FormDestroy(QObject *sender);
    void button_addClick(QObject *sender) override;
    void button_editClick(QObject *sender) override;
    void DBGridDblClick(QObject *sender) override;
    void button_deleteClick(QObject *sender) override;
    void button_OkClick(QObject *sender) override;
    void Button_AllDeleteClick(QObject *sender);
    void button1_firstClick(QObject *sender);
    void button1_priorClick(QObject *sender);
    void button1_nextClick(QObject *sender);
    void button1_lastClick(QObject *sender);
    void Button_PrintClick(QObject *sender);
    void button_FileClick(QObject *sender);
    void button_PictureClick(QObject *sender);
    void button_findClick(QObject *sender);
    void DBGridMouseDown(Qt::MouseButton button);
    void QueryBeforeDelete(db::Query &dataSet);
    void DSStateChange(QObject *sender);

    // Reloads the list for the current archive.
    void OpenDetailQuery();
    // The descriptors, print fields, sort lists and captions from the configuration rows, handed
    // to the query and the grid; the first rule's message follows the number's caption.
    void ReloadFieldArrays();

    // ARCHIVE_RECORD_ID of the archive shown (empty without one).
    QString MasterRecordId() const;
    // The caption line for an archive number and name.
    static QString MasterCaptionLine(const QString &archiveId, const QString &archiveName);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    enum class Move { First, Prior, Next, Last };
    // The detail record dialog on this list's query (add, edit or browse at the start).
    void openRecordDialog(bool startInAdd, bool startInEdit);
    // After the designer changed the configuration: rules, descriptors, columns and list anew.
    void rebuildFromConfiguration();
    void moveMaster(Move move);
    // Deletes the current row with its cascade; true when it is gone. The file server is told
    // to remove the stored files only afterwards.
    bool deleteCurrentRow(bool ask);
    void openAttachmentList(bool pictures);
    TFileServerClient &fileServer();
    void updateButtons();
    void placeButtons();

    std::unique_ptr<TFileServerClient> m_ownClient;
    std::unique_ptr<TZQThread> m_ownProgress;
    bool m_adminPlacement = false;
};
