#pragma once
// TOpenDirDialog: the folder picker. It asks through the platform's folder dialog (the seam of
// ui::interaction()), with the caption by DialogType.

#include <QObject>
#include <QString>

enum class TLanguage { GB, BIG5 };
enum class TDialogType { Open, Save };

class TOpenDirDialog : public QObject {
    Q_OBJECT
public:
    explicit TOpenDirDialog(QObject *owner = nullptr);

    TLanguage Language = TLanguage::GB;
    TDialogType DialogType = TDialogType::Open;
    QWidget *Owner = nullptr;     // the window the dialog stays above
    // Where the dialog starts when no folder was chosen with it yet (empty: the user's home).
    QString InitialDir;

    // True when a folder was chosen.
    bool Execute();
    // The chosen folder, trimmed, ending in exactly one separator.
    QString GetDirName() const;
    // The caption Execute uses.
    QString caption() const;

    // Trimmed, with one trailing '/' (or '\' when the path is written with those).
    static QString withTrailingSeparator(const QString &path);

private:
    QString m_dir;
};
