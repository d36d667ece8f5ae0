#pragma once
// Settings that every workstation shares: rows of SYS_ID_TABLE (switches and one-digit codes,
// at most 2 bytes) and SYS_NEW_ID_TABLE (texts up to 40 bytes), one row per name. A missing row
// means off, empty or 0. These belong to the common routines.

#include <QString>

// True when the SYS_ID_TABLE row of that name holds "是".
bool IsSettingOn(const QString &name);
// AUTO_ID of the SYS_ID_TABLE row; empty when there is none.
QString ReadSetting(const QString &name);
// Stores the value under the name in SYS_ID_TABLE (update or insert); a failure shows
// "参数保存过程发生错误" and the caller goes on.
void SaveSetting(const QString &name, const QString &value);
// NumberingMode := "分类编号" as a number (0 when missing or not a number).
void LoadNumberingMode();
// The same two operations on SYS_NEW_ID_TABLE.
QString ReadTextSetting(const QString &name);
void SaveTextSetting(const QString &name, const QString &value);
