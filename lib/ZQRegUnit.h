#pragma once
// Settings of this machine: string values under the key "SOFTWARE\ZURERIVIZO" of the machine
// settings store, the scrambled database login, the backup folder and the input method of a
// window's controls.

#include <QByteArray>
#include <QString>
#include <functional>

class QObject;

class QWidget;

// The key every value lives under.
inline const QString ZQRegistryKey = QStringLiteral("SOFTWARE\\ZURERIVIZO");

// The value that holds the default database user and password, used when a scrambled pair
// cannot be read; "4172" when the value is missing.
inline const QString DefaultLoginValueName = QStringLiteral("DossaroDefaultLogin");
inline const QString DefaultLoginValue = QStringLiteral("4172");
QString DefaultDatabaseLogin();

// Key failures show "注册表打开错误" and return empty / store nothing.
QString ReadRegValue(const QString &valueName);
void WriteRegValue(const QString &valueName, const QString &text);
// The value when it is an integer, else empty.
QString ReadRegIntValue(const QString &valueName);

// Byte shift of stored texts: (b + key) mod 256, and back.
QByteArray Scramble(int key, const QByteArray &text);
QByteArray Unscramble(int key, const QByteArray &text);

// The clear text of a pair (key digits value, scrambled text value); the default login when
// the pair is missing, too short or damaged.
QString ReadScrambledSetting(const QString &keyValueName, const QString &textValueName);
// Stores a pair with freshly drawn key digits; the key is drawn again until no byte of the
// scrambled text becomes 0 (a zero byte would cut the stored text there).
void WriteScrambledSetting(const QString &clearText, const QString &keyValueName,
                           const QString &textValueName);

// The backup folder (with a trailing separator), asked or picked as the backup needs it.
QString ReadBackupDir(const QString &valueName, bool ask);
// The folder of a path when it exists (with a trailing separator), else empty after saying so.
QString CheckBackupDir(const QString &valueName, const QString &filePath, bool mayPick);

// Put the input-method name on the controls of a form. The edit family tells its edit type
// through the reader the component library installs (etString = 0); without one every edit
// counts as a text edit.
using EditTypeReader = std::function<int(const QObject *control)>;
void SetEditTypeReader(EditTypeReader reader);
void SetControlsImeName(QWidget *form, const QString &imeName);
void SetFormImeName(QWidget *form, const QString &imeName);
