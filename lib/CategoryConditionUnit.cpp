/*
 * Turns choices made in pick dialogs into SQL condition fragments, looks up archive type paths,
 * shows pictures, and reads or renames program captions. The lending-status picker and the picture
 * viewer come from factories that must be registered first, or the calls that rely on them throw.
 * Those calls build the dialog and hand it to the overload taking the object, which does the work
 * and can be called directly with any implementation.
 */
#include "lib/CategoryConditionUnit.h"

#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Sql.h"
#include "platform/ui/Form.h"
#include "platform/ui/Interaction.h"

#include <QDialog>
#include <QVariant>

#include <cmath>

namespace {

// The holder is a function-local static, so it is constructed at its first use and a factory may
// be registered even during another unit's static initialisation.
TLendStatusPickerFactory &lendStatusFactory()
{
    static TLendStatusPickerFactory factory;
    return factory;
}

TPictureViewerFactory &pictureViewerFactory()
{
    static TPictureViewerFactory factory;
    return factory;
}

// Runs a pick dialog modally: our forms through their own modal run (which their buttons close),
// anything else straight through the modal seam.
int runModal(QDialog *dialog)
{
    if (auto *form = qobject_cast<ui::Form *>(dialog))
        return form->showModal();
    return ui::interaction().runModal(dialog);
}

// Parents are walked at most this far: the tree has four levels, and a damaged row pointing
// back at a descendant must not recurse without end.
constexpr int MaxPathDepth = 8;

// Climbs from the type to its parents and puts each parent's path before the name, so a
// third-level type reads "top middle leaf". The climb ends at a parent equal to ArchiveTypeRootId,
// at a missing row, or at MaxPathDepth.
QString archiveTypePath(const QString &typeId, int depth)
{
    if (depth >= MaxPathDepth)
        return {};
    const QVariant row = QueryRow(DossaroSQLDataBase,
                                  QStringLiteral("SELECT PRIOR_ID,ARCHIVE_TYPE_NAME FROM ZQ_ARCHIVE_TYPE_TABLE "
                                                 "WHERE ARCHIVE_TYPE_ID = :ID"),
                                  {{QStringLiteral("ID"), typeId}});
    if (row.isNull() || !row.isValid())
        return {};
    const QVariantList values = row.toList();
    if (values.size() < 2)
        return {};
    const QString priorId = values.at(0).toString().trimmed();
    const QString name = values.at(1).toString().trimmed();
    if (priorId == ArchiveTypeRootId)
        return name;
    return archiveTypePath(priorId, depth + 1) + QLatin1Char(' ') + name;
}

} // namespace

// Matches the type and everything below it, since an id starts with its parent's id at three
// characters a level. Level 2 with "001002" and alias "A" compares the first 6 characters of
// A.ARCHIVE_TYPE_ID with that id. The id must therefore be exactly 3 * level characters long.
// Level 0 gives an empty text, which restricts nothing.
QString TypePrefixCondition(const QString &typeId, int level, const QString &tableAlias)
{
    if (level == 0)
        return {};
    const QString column = tableAlias.isEmpty() ? QStringLiteral("ARCHIVE_TYPE_ID")
                                                : tableAlias + QStringLiteral(".ARCHIVE_TYPE_ID");
    return QStringLiteral(" SUBSTRING(") + column + QStringLiteral(" ,1,  ") + QString::number(3 * level) +
           QStringLiteral(") = ") + db::quoteLiteral(typeId);
}

QString TypeIdCondition(const QString &typeId, const QString &tableAlias)
{
    // The level follows from the length: 6 characters give 2, and an empty id gives 0 and so no
    // condition.
    const int level = int(std::lround(typeId.length() / 3.0));
    return TypePrefixCondition(typeId, level, tableAlias);
}

QString ArchiveTypeRoot(const QString &typeId)
{
    return typeId.left(3);
}

QString ArchiveTypePath(const QString &typeId)
{
    return archiveTypePath(typeId, 0);
}

// On cancel both typeName and condition keep the caller's values.
bool SelectArchiveType(TArchiveTypePicker &picker, QString &typeName, QString &condition,
                       const QString &tableAlias)
{
    QDialog *dialog = picker.PickerDialog();
    // Focus is set before the modal run because that call returns only once the dialog is closed.
    ForceFocus(dialog);
    if (runModal(dialog) != ui::mrOk)
        return false;
    condition = TypeIdCondition(picker.ChosenTypeId(), tableAlias);
    typeName = picker.ChosenTypeName();
    return true;
}

void SetLendStatusPickerFactory(TLendStatusPickerFactory factory)
{
    lendStatusFactory() = std::move(factory);
}

bool SelectLendStatus(QString &status, QString &condition, const QString &tableAlias)
{
    if (!lendStatusFactory())
        throw core::InvalidOperation(QStringLiteral("no lending-status picker registered"));
    std::unique_ptr<TLendStatusPicker> picker = lendStatusFactory()();
    return SelectLendStatus(*picker, status, condition, tableAlias);
}

bool SelectLendStatus(TLendStatusPicker &picker, QString &status, QString &condition,
                      const QString &tableAlias)
{
    QDialog *dialog = picker.PickerDialog();
    ForceFocus(dialog);
    if (runModal(dialog) != ui::mrOk)
        return false;
    const QString chosen = picker.ChosenStatus();
    const QString column = tableAlias.isEmpty() ? QStringLiteral("RETURN_DATE")
                                                : tableAlias + QStringLiteral(".RETURN_DATE");
    // A null RETURN_DATE means still on loan. With another status the condition keeps what the
    // caller passed in, though status is still set.
    if (chosen == QStringLiteral("未归还"))
        condition = QStringLiteral(" (") + column + QStringLiteral(" IS NULL)@");
    else if (chosen == QStringLiteral("已归还"))
        condition = QStringLiteral(" (NOT(") + column + QStringLiteral(" IS NULL))@");
    status = chosen;
    return true;
}

void SetPictureViewerFactory(TPictureViewerFactory factory)
{
    pictureViewerFactory() = std::move(factory);
}

void ShowPictureFile(const QString &caption, const QString &filePath, const QString &title)
{
    if (!pictureViewerFactory())
        throw core::InvalidOperation(QStringLiteral("no picture viewer registered"));
    std::unique_ptr<TPictureViewer> viewer = pictureViewerFactory()();
    ShowPictureFile(*viewer, caption, filePath, title);
}

void ShowPictureFile(TPictureViewer &viewer, const QString &caption, const QString &filePath,
                     const QString &title)
{
    QDialog *dialog = viewer.ViewerDialog();
    dialog->setWindowTitle(caption);
    // The picture is loaded before the dialog runs, so a file that can't be opened gives a warning
    // and no empty window.
    if (!viewer.ShowPicture(filePath, title)) {
        MessageWarn(QStringLiteral("图片文件打开错误"));
        return;
    }
    ForceFocus(dialog);
    runModal(dialog);
}

QString ReadProgramName(int groupId, int programId, const QString &suffix)
{
    const QString name = QueryValue(DossaroSQLDataBase,
                                    QStringLiteral("SELECT PROGRAM_NAME FROM SYS_PROGRAM_TABLE "
                                                   "WHERE COMPOSE_ID = :GROUP_ID AND PROGRAM_ID = :PROGRAM_ID"),
                                    {{QStringLiteral("GROUP_ID"), groupId}, {QStringLiteral("PROGRAM_ID"), programId}});
    // Cuts at the first occurrence of the suffix: "Loan list" with suffix " list" gives "Loan".
    // With an empty or absent suffix the whole name is returned.
    const int at = suffix.isEmpty() ? -1 : name.indexOf(suffix);
    return at >= 0 ? name.left(at) : name;
}

bool RenameProgram(const QString &newPrefix, int groupId, int programId, const QString &suffix)
{
    // Refuses when nothing stands before the suffix in the stored name. The suffix is written back
    // after the new prefix, so a later ReadProgramName with the same suffix can split the name
    // again.
    if (ReadProgramName(groupId, programId, suffix).isEmpty())
        return false;
    return ExecSql(DossaroSQLDataBase,
                   QStringLiteral("UPDATE SYS_PROGRAM_TABLE SET PROGRAM_NAME = :NAME "
                                  "WHERE COMPOSE_ID = :GROUP_ID AND PROGRAM_ID = :PROGRAM_ID"),
                   {{QStringLiteral("NAME"), newPrefix + suffix},
                    {QStringLiteral("GROUP_ID"), groupId},
                    {QStringLiteral("PROGRAM_ID"), programId}});
}
