/*
 * Asks for a folder through the platform's dialog and keeps the answer for the caller. Execute
 * repeats the question until a folder is named or the dialog is cancelled, and GetDirName then
 * returns the stored path ready for a file name to be appended.
 */
#include "lib/DirOpenFormUnit.h"

#include "lib/ZQFun.h"
#include "platform/ui/Interaction.h"

#include <QDir>

TOpenDirDialog::TOpenDirDialog(QObject *owner) : QObject(owner) {}

QString TOpenDirDialog::caption() const
{
    return DialogType == TDialogType::Save ? QStringLiteral("选择要存放的目录")
                                           : QStringLiteral("选择要保存的目录");
}

QString TOpenDirDialog::withTrailingSeparator(const QString &path)
{
    const QString p = path.trimmed();
    if (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\')))
        return p;
    // A path with both kinds of separator gets '/', and so does one with neither, the empty path
    // included.
    return p + (p.contains(QLatin1Char('\\')) && !p.contains(QLatin1Char('/')) ? QLatin1Char('\\')
                                                                              : QLatin1Char('/'));
}

bool TOpenDirDialog::Execute()
{
    ui::FileRequest request;
    request.kind = ui::FileRequest::Folder;
    request.owner = Owner;
    request.caption = caption();
    request.directory = m_dir.isEmpty() ? InitialDir : m_dir;
    // Confirming without a folder is refused and the user chooses again.
    for (;;) {
        const ui::FileAnswer answer = ui::interaction().fileDialog(request);
        // Cancelling leaves m_dir alone, so GetDirName still gives the folder of an earlier run.
        if (!answer.accepted)
            return false;
        if (!answer.file().trimmed().isEmpty()) {
            m_dir = answer.file().trimmed();
            return true;
        }
        MessageWarn(QStringLiteral("必须选择一个目录"));
    }
}

QString TOpenDirDialog::GetDirName() const
{
    return withTrailingSeparator(m_dir);
}
