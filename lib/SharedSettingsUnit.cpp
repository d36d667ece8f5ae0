/*
 * Each read and save goes straight to the database through readRow or saveRow, and the public
 * functions differ only in which table they pass. LoadNumberingMode alone keeps its result, in the
 * global NumberingMode, so a later change of that row shows only after another call.
 */
#include "lib/SharedSettingsUnit.h"

#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"

#include <cmath>

namespace {

QString readRow(const QString &table, const QString &name)
{
    // The table name is put into the text because an identifier cannot be bound; the setting name
    // is bound. Database errors pass to the caller, unlike in saveRow.
    return QueryValue(DossaroSQLDataBase,
                      QStringLiteral("SELECT AUTO_ID FROM %1 WHERE NAME_ID = :NAME_ID").arg(table),
                      {{QStringLiteral("NAME_ID"), name}});
}

void saveRow(const QString &table, const QString &name, const QString &value)
{
    if (!SaveKeyedRow(DossaroSQLDataBase, table, {QStringLiteral("NAME_ID")},
                      {{QStringLiteral("NAME_ID"), name}, {QStringLiteral("AUTO_ID"), value}}))
        MessageWarn(QStringLiteral("参数保存过程发生错误"));
}

const QString kShort = QStringLiteral("SYS_ID_TABLE");
const QString kLong = QStringLiteral("SYS_NEW_ID_TABLE");

} // namespace

bool IsSettingOn(const QString &name) { return readRow(kShort, name) == QStringLiteral("是"); }

QString ReadSetting(const QString &name) { return readRow(kShort, name); }

void SaveSetting(const QString &name, const QString &value) { saveRow(kShort, name, value); }

void LoadNumberingMode()
{
    const QString text = ReadSetting(QStringLiteral("分类编号"));
    // The text "2" becomes 2.0 and is rounded to 2; rounding keeps a value just under a whole
    // number from being cut down.
    NumberingMode = text.isEmpty() ? 0 : qint32(std::lround(StrToMoney(text)));
}

QString ReadTextSetting(const QString &name) { return readRow(kLong, name); }

void SaveTextSetting(const QString &name, const QString &value) { saveRow(kLong, name, value); }
