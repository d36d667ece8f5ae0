#pragma once
// Archive-category conditions and small database pickers: the SQL condition that selects a
// category with its subtree, the first-level ancestor and the readable path of a category, the
// category and lending-status pickers the condition builders call, the picture viewer call, and
// reading and renaming a program's name.
//
// The pick dialogs themselves belong to the component layer; this unit reaches them through the
// small interfaces below, which those dialogs implement.

#include <QString>

#include <functional>
#include <memory>

class QDialog;

// Category ids: three characters per level, beginning with the parent's id; the root "G001" is
// no row.
inline const QString ArchiveTypeRootId = QStringLiteral("G001");

// " SUBSTRING(a.ARCHIVE_TYPE_ID ,1,  3 x level) = 'id'" (no "a." without an alias); empty for
// level 0. The id is written with the one quoting helper.
QString TypePrefixCondition(const QString &typeId, int level, const QString &tableAlias);
// The category and every category below it.
QString TypeIdCondition(const QString &typeId, const QString &tableAlias);
// The id of the first-level ancestor.
QString ArchiveTypeRoot(const QString &typeId);
// The names of the ancestors and of the category, root-most first, one blank between.
QString ArchiveTypePath(const QString &typeId);

// The category picker a caller creates once and keeps (the archive-category selection dialog).
class TArchiveTypePicker {
public:
    virtual ~TArchiveTypePicker() = default;
    virtual QDialog *PickerDialog() = 0;
    virtual QString ChosenTypeId() const = 0;
    virtual QString ChosenTypeName() const = 0;
};

// Shows the picker; on OK the chosen category's name and its TypeIdCondition. On cancel the
// outputs stay as they were. True on OK.
bool SelectArchiveType(TArchiveTypePicker &picker, QString &typeName, QString &condition,
                       const QString &tableAlias);

// The lending-status choice dialog ("已归还" / "未归还").
class TLendStatusPicker {
public:
    virtual ~TLendStatusPicker() = default;
    virtual QDialog *PickerDialog() = 0;
    virtual QString ChosenStatus() const = 0;
};
using TLendStatusPickerFactory = std::function<std::unique_ptr<TLendStatusPicker>()>;
// The component layer registers how the dialog is made (the program does it at start-up).
void SetLendStatusPickerFactory(TLendStatusPickerFactory factory);

// Lets the user choose a lending status; on OK the status and its condition, ending in "@" (a
// complete condition for the condition builder). On cancel the outputs stay. True on OK.
bool SelectLendStatus(QString &status, QString &condition, const QString &tableAlias);
// The same with a picker the caller made.
bool SelectLendStatus(TLendStatusPicker &picker, QString &status, QString &condition,
                      const QString &tableAlias);

// The picture viewer dialog.
class TPictureViewer {
public:
    virtual ~TPictureViewer() = default;
    virtual QDialog *ViewerDialog() = 0;
    // Loads the file as the kind named by the title's extension; false when it cannot.
    virtual bool ShowPicture(const QString &filePath, const QString &title) = 0;
};
using TPictureViewerFactory = std::function<std::unique_ptr<TPictureViewer>()>;
void SetPictureViewerFactory(TPictureViewerFactory factory);

// Shows the picture in the viewer, captioned; "图片文件打开错误" when it cannot be loaded.
void ShowPictureFile(const QString &caption, const QString &filePath, const QString &title);
void ShowPictureFile(TPictureViewer &viewer, const QString &caption, const QString &filePath,
                     const QString &title);

// PROGRAM_NAME of the program (group, program), cut before the first occurrence of the suffix;
// empty without a row.
QString ReadProgramName(int groupId, int programId, const QString &suffix);
// Renames the program to prefix + suffix; false when there is no row or the update fails.
bool RenameProgram(const QString &newPrefix, int groupId, int programId, const QString &suffix);
