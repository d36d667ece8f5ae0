#pragma once
// The dialog that adds one document or picture to its owner, or replaces the file of one: the
// user picks a local file, whose bare name becomes the row's title, may type a note and change
// the order, and saves. The file is uploaded under the row's id first and the row written only
// once the file is whole on the server, so that no row names a file that is not there. A failed
// upload writes nothing (the row stays as typed; a replaced file stays as it was); a new row
// that cannot be saved after its upload takes its file back.
//
// The chosen local file belongs to the row it was chosen for. After a save it is kept for that
// row, so that "编辑[F6]" and a save upload it again without choosing it anew; on another row, on
// a new row, and after a cancelled choice the dialog knows only the file last saved with the row
// it stands on (none for a row not saved in this dialog), so a file is never uploaded under
// another row's id.
//
// The dialog works on the attachment list's Query (EditDataSet) and deletes through the list, so
// that the list's two-phase deletion runs.

#include "frame/ZQBasePopEditShowFormUnit.h"
#include "lib/FileServerUnit.h"

#include <QPointer>
#include <memory>

class TSelectAttachmentListForm;
class TZQDBComboEdit;
class TZQDBEdit;
class TZQThread;

class TEditAttachmentForm : public TZQBasePopEditShowForm {
    Q_OBJECT
public:
    TEditAttachmentForm(bool picture, QWidget *owner = nullptr);
    ~TEditAttachmentForm() override;

    const bool Picture;
    ui::Label *Label1, *Label2, *Label3;
    TZQDBComboEdit *ZQDBComboEdit1;   // the title, with the file chooser behind its button
    TZQDBEdit *ZQDBEdit1;             // the note
    TZQDBEdit *ZQDBEdit2;             // the order

    // ---- set by the opener
    bool StartInAdd = false;
    bool StartInEdit = false;
    TZQThread *ProgressThread = nullptr;
    QPointer<TSelectAttachmentListForm> List;

    // The local file chosen for the current row, or the one last saved with it in this dialog;
    // empty while there is none.
    QString LocalFileName;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void Button_addClick(QObject *sender) override;
    void button_editClick(QObject *sender) override;
    void button_saveClick(QObject *sender) override;
    void button_deleteClick(QObject *sender) override;
    void button_cancelClick(QObject *sender) override;
    void button1_firstClick(QObject *sender) override;
    void button1_priorClick(QObject *sender) override;
    void button1_nextClick(QObject *sender) override;
    void button1_lastClick(QObject *sender) override;
    void ZQDBComboEdit1ButtonClick(QObject *sender);
    // Lets the user pick the local file of the row being added or edited.
    void ChooseLocalFile();

    QString TitleColumn() const;
    QString IdColumn() const;
    QString OrderColumn() const;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    TFileServerClient &fileServer();
    QString currentId() const;
    // LocalFileName := the file last saved with the current row, or empty.
    void takeSavedFileOfCurrentRow();
    std::unique_ptr<TFileServerClient> m_ownClient;
    // The local file of the last successful save and the id of its row.
    QString m_savedFile, m_savedRow;
};

class TEditArchivesFileForm : public TEditAttachmentForm {
    Q_OBJECT
public:
    explicit TEditArchivesFileForm(QWidget *owner = nullptr) : TEditAttachmentForm(false, owner) {}
};

class TEditArchivePictureForm : public TEditAttachmentForm {
    Q_OBJECT
public:
    explicit TEditArchivePictureForm(QWidget *owner = nullptr) : TEditAttachmentForm(true, owner) {}
};
