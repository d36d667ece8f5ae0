#pragma once
// The windows of higher folders that the archive window and its record dialogs open. The
// archive folder cannot include them (they sit above it), so each one is reached through a hook
// that the folder owning the window sets in its registration function. While a hook is empty
// the button or command that needs it stays disabled.
//
// Every hook creates its window, shows it modally, reads back what it says and frees it.

#include "platform/ui/Form.h"   // first: the companion header holds a QPointer to a form
#include "frame/ZQChildUnit.h"   // TUserRights
#include "lib/FileServerUnit.h"
#include "lib/OtherFunUnit.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TZQQuery;
class TZQThread;
namespace ui { class SpeedButton; }

// What the archive window hands to the four lists of its current record (detail records, lend
// records, documents, pictures). Each list reads the fields its comment names.
struct TArchiveListHandOver {
    QWidget *Opener = nullptr;                  // the archive window (placement only; not the owner)
    TPrintFieldsArray MasterPrintFields;        // detail, lend: the archive's fields for their reports (shared)
    TUserRights Rights{};                       // detail: all bytes; documents, pictures: byte 0 only
    TZQQuery *MasterQuery = nullptr;            // all: MasterDataSet; detail, documents, pictures: QyMaster too
    TZQThread *ProgressThread = nullptr;        // detail, documents, pictures (prepared by the opener)
    ui::SpeedButton *OpenerButton = nullptr;    // detail: re-captioned when the detail word changes
    TFileServerClient *FileServerClient = nullptr;   // detail, documents, pictures
};

struct TArchiveHooks {
    // The detail record list of the current archive (TSelectArchivesDetailForm).
    std::function<void(const TArchiveListHandOver &handOver)> OpenDetailList;
    // The lend record list of the current archive (TSelectArchivesLendForm).
    std::function<void(const TArchiveListHandOver &handOver)> OpenLendList;
    // The electronic document list of the current archive (TSelectArchivesMasterFileForm).
    std::function<void(const TArchiveListHandOver &handOver)> OpenFileList;
    // The picture list of the current archive (TSelectArchiveMasterPictureForm).
    std::function<void(const TArchiveListHandOver &handOver)> OpenPictureList;

    // The reminder settings dialog (TSetArchivesDatePromptForm): gets the items of its drop-down
    // list (the date columns' captions and two empty items); hands back the list's text and the
    // days as typed when it closes. False when it was closed with values it did not accept:
    // nothing is stored then.
    std::function<bool(const QStringList &items, QString &chosenText, QString &daysText)> OpenDatePrompt;

    // The master field layout designer (TSetArchiveFieldForm) on the open configuration query
    // (its FieldQuery; not closed by the designer); true when it reports LayoutChanged.
    std::function<bool(TZQQuery &fieldQuery)> OpenFieldDesigner;

    // The pick-list editor (TSelectEditForm) of one text column: the record column's name, its
    // caption and its pick-list table (with one trailing blank), as SetLookupTable takes them.
    // True after OK, with value set to the column's value in the editor's current row; false
    // (value untouched) when it was closed otherwise.
    std::function<bool(const QString &columnName, const QString &caption, const QString &tableName,
                       QString &value)> OpenSelectEdit;
};

// The one set of hooks of the program (GUI thread only). Providers assign the members in their
// registration functions; tests assign and clear them.
TArchiveHooks &ArchiveHooks();
