#pragma once
// The state of the one user session: who is logged in, the working date, this machine's
// number, the connection settings, the look of the windows, a few shared settings, the menu
// lock counters and one caption per configurable column. Any window reads them; the routines
// that own each value write it. GUI thread only, so no lock.

#include "lib/ZQFun.h"

#include <QColor>
#include <QString>

// A colour value, 0x00BBGGRR (red in the low byte).
using TColor = quint32;
inline QColor ColorOf(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Session and user.
extern QString CurrentUserName;
extern QString CurrentUserId;          // "k" until a logon
extern bool IsSystemAdmin;
extern QString CurrentDate;            // "YYYY-MM-DD"
extern QString ComputerId;
extern QString CompanyName;
extern QString InputMethodName;
extern QString TempDirectory;

// Look of every window.
extern TColor DefaultColor;            // 0xF1FAFE
extern TColor DefaultColorOnFocus;     // 0xF8F7C7
extern TColor DefaultEditColor;        // 0xFDFDEE
extern TColor DefaultLabelColor;       // 0xB7FDBE
extern QString LanguageCode;           // "GB"
extern TSqlType DefaultSqlType;        // urSql_Server
extern qint32 ChildShowMode;           // 90

// Database connection.
extern QString ServerName;
extern QString DatabaseUser;
extern QString DatabasePassword;
extern QString ServerAddress;
extern QString FileServerPort;
extern QString FileServerDir;
extern QString FileServerIp;
extern QString FileServerInternetIp;
extern bool DatabaseFailed;

// Shared settings and names.
extern qint32 NumberingMode;           // 0..3
extern QString ReminderField;
extern qint32 ReminderDays;
extern bool ImportFilesEnabled;
extern bool SkipServerDelete;
extern QString DetailTitleName;
extern QString DetailQueryProgramName; // "档案明细资料查询管理"
extern QString DetailFileProgramName;

// Window geometry and locks.
extern qint32 MainClientWidth;
extern qint32 MainClientHeight;
extern qint32 MainMenuLockCount;
extern qint32 MainMenuLockCount2;
extern qint32 PopupLockCount;
extern qint32 PopupLockCount2;

// The program-wide date settings: the separator and short date format that dates are read
// and shown with, and the two-digit-year window (a two-digit year lands in the hundred years
// that begin this many years before the current year). The start-up sets "-", "yyyy-mm-dd", 70.
extern QString DateSeparator;          // "-"
extern QString ShortDateFormat;        // "yyyy-mm-dd" (y, m, d; the separators as written)
extern qint32 TwoDigitYearCenturyWindow;   // 50 until the start-up sets 70

// Column captions, set whenever a window loads the field configuration.
extern QString DateField1Caption, DateField2Caption, DateField3Caption, DateField4Caption;
extern QString NumberField1Caption, NumberField2Caption, NumberField3Caption, NumberField4Caption,
    NumberField5Caption, NumberField6Caption;
extern QString TextField1Caption, TextField2Caption, TextField3Caption, TextField4Caption,
    TextField5Caption, TextField6Caption, TextField7Caption, TextField8Caption, TextField9Caption;
extern QString ArchiveNameCaption, ArchiveIdCaption;
extern QString TextField10Caption, TextField11Caption, TextField12Caption;
extern QString DetailDateField1Caption, DetailDateField2Caption, DetailDateField3Caption,
    DetailDateField4Caption;
extern QString DetailNumberField1Caption, DetailNumberField2Caption, DetailNumberField3Caption,
    DetailNumberField4Caption, DetailNumberField5Caption, DetailNumberField6Caption;
extern QString DetailTextField1Caption, DetailTextField2Caption, DetailTextField3Caption,
    DetailTextField4Caption, DetailTextField5Caption, DetailTextField6Caption,
    DetailTextField7Caption, DetailTextField8Caption, DetailTextField9Caption;
extern QString DetailArchiveNameCaption, DetailArchiveIdCaption;
extern QString TextNoteCaption, DetailTextNoteCaption;
extern QString DetailTextField10Caption, DetailTextField11Caption, DetailTextField12Caption;
extern QString TextField13Caption, TextField14Caption, TextField15Caption, TextField16Caption,
    TextField17Caption, TextField18Caption;
extern QString DetailTextField13Caption, DetailTextField14Caption, DetailTextField15Caption,
    DetailTextField16Caption, DetailTextField17Caption, DetailTextField18Caption;

// The caption global of master text column n (TEXT_FIELDn, 1..18) and of detail text column n
// (DETAIL_TEXT_FIELDn); nullptr outside 1..18.
QString *TextFieldCaption(int n);
QString *DetailTextFieldCaption(int n);

// The program-wide date settings: separator "-", "yyyy-mm-dd", a two-digit year read within the
// hundred years that begin 70 years before the current one.
void ApplyProgramDateSettings();

// Sets every start value (at program start, before any window exists).
void InitSessionGlobals();
// Clears every text global, the captions included (at program end); numbers and flags stay.
void ClearSessionGlobals();
