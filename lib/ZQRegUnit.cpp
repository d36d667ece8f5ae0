/*
 * Reads and writes text settings in the machine's settings store, and applies input-method names
 * to the controls of a window. Each access opens its own key, so no setting is cached between
 * calls. A scrambled text is kept as two values, a run of digits and the shifted bytes; the writer
 * and the reader agree that the first digit is the shift. The backup functions combine a stored
 * folder with questions and a folder dialog. The only state kept between calls is the installed
 * edit type reader.
 */
#include "lib/ZQRegUnit.h"

#include "lib/DirOpenFormUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/FindSimpleFormUnit.h"
#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/settings/MachineSettings.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Component.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Services.h"

#include <QRandomGenerator>
#include <QWidget>

namespace {

const QString LineBreak = QStringLiteral("\n\r");

void keyOpenError()
{
    ui::messageBox(nullptr, QStringLiteral("注册表打开错误"), QStringLiteral("提示信息"),
                   ui::MessageIcon::Warning, ui::mbOK);
}

bool openKey(settings::RegistryKey &key)
{
    return key.open(ZQRegistryKey, true);
}

// The stored bytes of a value (scrambled texts keep every byte).
QByteArray readRaw(const QString &valueName)
{
    settings::RegistryKey key;
    if (!openKey(key)) {
        keyOpenError();
        // An empty result also stands for an unopened key; the message box is the only sign of the
        // difference.
        return {};
    }
    return key.readBytes(valueName);
}

// Tests the ASCII range only, because QChar::isDigit also accepts digits of other scripts, and
// subtracting '0' from those gives no usable key.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A function-local static is built on first use, so a reader can be installed even while other
// units are still initialising.
EditTypeReader &editTypeReader()
{
    static EditTypeReader reader;
    return reader;
}

// An installed reader takes precedence over the control's own "EditType" property. A control
// without that property counts as type 0.
int editTypeOf(const QObject *o)
{
    if (editTypeReader())
        return editTypeReader()(o);
    const QVariant v = o->property("EditType");
    return v.isValid() ? v.toInt() : 0;
}

// QObject::inherits compares class names along the whole base chain, so classes derived from a
// listed one match too.
bool inheritsAny(const QObject *o, std::initializer_list<const char *> classNames)
{
    for (const char *n : classNames)
        if (o->inherits(n))
            return true;
    return false;
}

} // namespace

// Shows no message when the key does not open; that case and an empty stored value both end in the
// built-in default.
QString DefaultDatabaseLogin()
{
    settings::RegistryKey key;
    if (key.open(ZQRegistryKey, false)) {
        const QString v = key.readString(DefaultLoginValueName);
        if (!v.isEmpty())
            return v;
    }
    return DefaultLoginValue;
}

QString ReadRegValue(const QString &valueName)
{
    settings::RegistryKey key;
    if (!openKey(key)) {
        keyOpenError();
        return {};
    }
    return key.readString(valueName);
}

void WriteRegValue(const QString &valueName, const QString &text)
{
    settings::RegistryKey key;
    if (!openKey(key)) {
        keyOpenError();
        return;
    }
    key.writeString(valueName, text);
}

QString ReadRegIntValue(const QString &valueName)
{
    const QString v = ReadRegValue(valueName);
    bool ok = false;
    v.toInt(&ok, 10);
    // Returns the text as stored, not a normalised number: "007" stays "007", while "3000000000"
    // exceeds int and gives an empty result.
    return ok ? v : QString();
}

QByteArray Scramble(int key, const QByteArray &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    // The mask wraps the sum into one byte: with key 3, byte 254 becomes 257, stored as 1.
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char((quint8(text[i]) + key) & 0xFF);
    return out;
}

QByteArray Unscramble(int key, const QByteArray &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    // Adding 256 keeps the difference from going negative before the mask: with key 3, byte 1
    // becomes 254 again.
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char((quint8(text[i]) - key + 256) & 0xFF);
    return out;
}

QString ReadScrambledSetting(const QString &keyValueName, const QString &textValueName)
{
    QString result = DefaultDatabaseLogin();
    const QString digits = ReadRegValue(keyValueName);
    const QByteArray stored = readRaw(textValueName);
    // Only the first digit is the key; of the others just their presence counts. With digits
    // "5230" the key is 5, so a stored byte 70 becomes 65, "A". If this test fails, the default
    // login stands.
    if (digits.size() >= 2 && isAsciiDigit(digits.at(0))) {
        const int key = digits.at(0).unicode() - '0';
        result = text::fromGbk(Unscramble(key, stored));
    }
    return result;
}

void WriteScrambledSetting(const QString &clearText, const QString &keyValueName,
                           const QString &textValueName)
{
    // The shift works on bytes, so the zero-byte check must look at the GBK form and not at the
    // characters.
    const QByteArray clear = text::toGbk(clearText);
    // A key k turns a byte 256 - k into 0; such keys are not used for this text.
    bool usable[9] = {false, true, true, true, true, true, true, true, true};
    // Each byte can rule out one key: 253 rules out 3, since 253 + 3 wraps to 0. Bytes below 248
    // rule out none and land in slot 0, which is no key.
    for (char c : clear)
        if (quint8(c) != 0)
            usable[256 - quint8(c) <= 8 ? 256 - quint8(c) : 0] = false;
    usable[0] = false;
    bool any = false;
    for (int k = 1; k <= 8; ++k)
        any = any || usable[k];
    // Must come before the drawing loop, which could never end without a usable key.
    if (!any)
        throw core::ConvertError(QStringLiteral("the text cannot be stored scrambled"));

    // Eleven draws of 0..8, the non-zero ones as digits; drawn again until the digits can be
    // read back (two at least) and the key they give is usable.
    QString digits;
    for (;;) {
        digits.clear();
        for (int i = 0; i < 11; ++i) {
            const int d = int(QRandomGenerator::global()->bounded(9));
            if (d != 0)
                digits.append(QChar(u'0' + d));
        }
        if (digits.size() >= 2 && usable[digits.at(0).unicode() - '0'])
            break;
    }
    const int key = digits.at(0).unicode() - '0';
    settings::RegistryKey regKey;
    if (!openKey(regKey)) {
        keyOpenError();
        return;
    }
    // The two values belong together: bytes shifted with this key cannot be read back with the
    // digits of another draw.
    regKey.writeString(keyValueName, digits);
    regKey.writeBytes(textValueName, Scramble(key, clear));
}

// With ask set, a stored folder is offered for confirmation, and a refusal or a missing value
// leads to the dialog. Without ask, a stored folder is returned silently and a missing one brings
// a warning, then the dialog. Whether a returned stored folder still exists is not tested here.
QString ReadBackupDir(const QString &valueName, bool ask)
{
    settings::RegistryKey key;
    if (!openKey(key)) {
        MessageWarnTo(nullptr, QStringLiteral("数据备份保存位置读取错误"));
        return {};
    }
    const QString stored = key.readString(valueName);
    QString result;
    bool pick = false;
    if (ask && !stored.isEmpty()) {
        if (MessageAsk(QStringLiteral("是否备份文件保存到:") + QLatin1Char('\r') + stored))
            result = stored;
        else
            pick = true;
    } else if (ask) {
        pick = true;
    } else if (stored.isEmpty()) {
        MessageWarnTo(nullptr, QStringLiteral("必须选择数据备份保存位置"));
        pick = true;
    } else {
        result = stored;
    }
    if (pick) {
        TOpenDirDialog dialog;
        if (IsDirectory(stored))
            dialog.InitialDir = stored;   // another folder is picked from the stored one
        // A cancelled dialog leaves the result empty and the stored value unchanged.
        if (dialog.Execute()) {
            result = dialog.GetDirName();
            key.writeString(valueName, result);
        }
    }
    key.close();
    return result;
}

QString CheckBackupDir(const QString &valueName, const QString &filePath, bool mayPick)
{
    const QString prefix = QStringLiteral("指定保存数据备份文件的路径是:");
    const QString folder = ExtractDirPart(filePath);
    // The normal case ends here without any dialog; everything below deals with a folder that is
    // not there.
    if (IsDirectory(folder))
        return TOpenDirDialog::withTrailingSeparator(folder);
    if (!mayPick) {
        MessageWarn(prefix + folder + LineBreak + QStringLiteral("此路径不存在,不能保存数据备份文件"));
        return {};
    }
    const QString notChosen = QStringLiteral("没有指定新的保存数据备份文件的路径") + LineBreak
        + QStringLiteral("不能备份数据");
    if (!MessageAsk(prefix + folder + LineBreak
                    + QStringLiteral("此路径不存在,是否选择新的保存数据备份文件的路径"))) {
        MessageWarn(notChosen);
        return {};
    }
    TOpenDirDialog dialog;
    if (!dialog.Execute()) {
        MessageWarn(notChosen);
        return {};
    }
    const QString chosen = dialog.GetDirName();
    // Failing to store the choice only brings a warning; the chosen folder is still used for this
    // call.
    settings::RegistryKey key;
    if (openKey(key))
        key.writeString(valueName, chosen);
    else
        MessageWarnTo(nullptr, QStringLiteral("数据备份保存位置读取错误"));
    if (IsDirectory(chosen))
        return TOpenDirDialog::withTrailingSeparator(chosen);
    MessageWarn(QStringLiteral("选择的保存数据备份文件的路径是:") + chosen + LineBreak
                + QStringLiteral("此路径不存在,不能保存数据备份文件"));
    return {};
}

// Applies to later SetControlsImeName calls; passing an empty function brings back the property
// lookup in editTypeOf.
void SetEditTypeReader(EditTypeReader reader)
{
    editTypeReader() = std::move(reader);
}

void SetControlsImeName(QWidget *form, const QString &imeName)
{
    if (!form)
        return;
    for (QObject *c : ui::components(form)) {
        auto *w = qobject_cast<QWidget *>(c);
        // Tag 100 exempts a control from any change here. SetFormImeName knows no such exemption.
        if (w && ui::tag(w) == 100)
            continue;
        // Grids get an empty name, whatever imeName is.
        if (inheritsAny(c, {"TZQDBGrid", "TZQNDBGrid"})) {
            ui::setImeName(w, QString());
        } else if (inheritsAny(c, {"TZQEdit", "TZQComboBox", "TZQComboEdit", "TZQDBComboEdit",
                                   "TZQDBEdit", "TZQDBComboBox"})) {
            // Only edit type 0 takes the name; other types have theirs emptied, so a name set
            // earlier does not linger.
            if (w)
                ui::setImeName(w, editTypeOf(c) == 0 ? imeName : QString());
        } else if (inheritsAny(c, {"TZQListBox", "TZQDBLookupListBox", "TZQDBLookupComboBox"})) {
            if (w)
                ui::setImeName(w, imeName);
        } else if (auto *find = dynamic_cast<TFindFormDialog *>(c)) {
            // The find dialogs are handed the name in their ImeName field instead of having it set
            // on them as controls.
            find->ImeName = imeName;
        } else if (auto *simple = dynamic_cast<TFindSimpleFormDialog *>(c)) {
            simple->ImeName = imeName;
        }
    }
}

// Simpler than SetControlsImeName: the listed controls get the name regardless of tag and edit
// type, "TZQDBGrid" included, and the find dialogs are not handled.
void SetFormImeName(QWidget *form, const QString &imeName)
{
    if (!form)
        return;
    for (QObject *c : ui::components(form)) {
        auto *w = qobject_cast<QWidget *>(c);
        // The condition builders' own editors stand for the edits and combo boxes of the family.
        if (w && inheritsAny(c, {"TZQDBGrid", "TZQEdit", "TZQListBox", "TZQComboBox",
                                 "TZQDBComboEdit", "TZQComboEdit", "TZQDBEdit", "TZQDBComboBox",
                                 "TZQDBLookupListBox", "TZQDBLookupComboBox", "TFindEdit", "TFindComboBox"}))
            ui::setImeName(w, imeName);
    }
}
