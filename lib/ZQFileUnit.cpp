/*
 * Holds the storage of the session state that windows share as plain globals, and moves it through
 * its life. While the program's static objects are built, startValues calls InitSessionGlobals and
 * registers the date reader; ApplyProgramDateSettings then widens the two-digit-year window, and
 * ClearSessionGlobals empties the texts at the end. The numbered text captions can also be reached
 * by column number, through two tables of pointers to the same globals. A new global needs its
 * definition here, its extern declaration, a line in InitSessionGlobals and, if it is a text, an
 * entry in ClearSessionGlobals.
 */
#include "lib/ZQFileUnit.h"

#include "lib/ZQFun.h"
#include "platform/db/Field.h"

#include <QDate>

// Session and user.
QString CurrentUserName;
// Empty only until startValues, further down, is constructed; from then on it holds "k".
QString CurrentUserId;
bool IsSystemAdmin = false;
QString CurrentDate;
QString ComputerId;
QString CompanyName;
QString InputMethodName;
QString TempDirectory;

// Look of every window.
TColor DefaultColor = 0xF1FAFE;
// The low byte is red, so 0xF8F7C7 means red 199 (C7), green 247 (F7) and blue 248 (F8), not the
// order of an HTML colour.
TColor DefaultColorOnFocus = 0xF8F7C7;
TColor DefaultEditColor = 0xFDFDEE;
TColor DefaultLabelColor = 0xB7FDBE;
QString LanguageCode;
TSqlType DefaultSqlType = urSql_Server;
qint32 ChildShowMode = 90;

// Database connection.
QString ServerName;
QString DatabaseUser;
QString DatabasePassword;
QString ServerAddress;
QString FileServerPort;
QString FileServerDir;
QString FileServerIp;
QString FileServerInternetIp;
bool DatabaseFailed = false;

// Shared settings and names.
qint32 NumberingMode = 0;
QString ReminderField;
qint32 ReminderDays = 0;
bool ImportFilesEnabled = false;
bool SkipServerDelete = false;
QString DetailTitleName;
QString DetailQueryProgramName;
QString DetailFileProgramName;

// Window geometry and locks.
qint32 MainClientWidth = 0;
qint32 MainClientHeight = 0;
// The counters must start at 0, the state without any lock. SetMenuItemsEnabled and
// SetPopupItemsEnabled take such counters by reference, so their type has to stay a plain int.
qint32 MainMenuLockCount = 0;
qint32 MainMenuLockCount2 = 0;
qint32 PopupLockCount = 0;
qint32 PopupLockCount2 = 0;

// The program-wide date settings.
QString DateSeparator;
QString ShortDateFormat;
// With 50, in the year 2024 the window runs from 1974 to 2073, so "60" is read as 2060. With the
// 70 of ApplyProgramDateSettings it runs from 1954 to 2053 and "60" is read as 1960.
qint32 TwoDigitYearCenturyWindow = 50;

// Column captions, in their declared order.
QString DateField1Caption;
QString DateField2Caption;
QString DateField3Caption;
QString DateField4Caption;
QString NumberField1Caption;
QString NumberField2Caption;
QString NumberField3Caption;
QString NumberField4Caption;
QString NumberField5Caption;
QString NumberField6Caption;
QString TextField1Caption;
QString TextField2Caption;
QString TextField3Caption;
QString TextField4Caption;
QString TextField5Caption;
QString TextField6Caption;
QString TextField7Caption;
QString TextField8Caption;
QString TextField9Caption;
// The archive name and id stand between text columns 9 and 10, and columns 13 to 18 come after the
// detail captions. Never step from one caption to the next by address; TextFieldCaption maps the
// numbers.
QString ArchiveNameCaption;
QString ArchiveIdCaption;
QString TextField10Caption;
QString TextField11Caption;
QString TextField12Caption;
QString DetailDateField1Caption;
QString DetailDateField2Caption;
QString DetailDateField3Caption;
QString DetailDateField4Caption;
QString DetailNumberField1Caption;
QString DetailNumberField2Caption;
QString DetailNumberField3Caption;
QString DetailNumberField4Caption;
QString DetailNumberField5Caption;
QString DetailNumberField6Caption;
QString DetailTextField1Caption;
QString DetailTextField2Caption;
QString DetailTextField3Caption;
QString DetailTextField4Caption;
QString DetailTextField5Caption;
QString DetailTextField6Caption;
QString DetailTextField7Caption;
QString DetailTextField8Caption;
QString DetailTextField9Caption;
QString DetailArchiveNameCaption;
QString DetailArchiveIdCaption;
QString TextNoteCaption;
QString DetailTextNoteCaption;
QString DetailTextField10Caption;
QString DetailTextField11Caption;
QString DetailTextField12Caption;
QString TextField13Caption;
QString TextField14Caption;
QString TextField15Caption;
QString TextField16Caption;
QString TextField17Caption;
QString TextField18Caption;
QString DetailTextField13Caption;
QString DetailTextField14Caption;
QString DetailTextField15Caption;
QString DetailTextField16Caption;
QString DetailTextField17Caption;
QString DetailTextField18Caption;

namespace {

// Starts the text globals that have a start value; runs before main() so that code reading them
// before InitSessionGlobals() already sees the start values.
struct StartValues {
    // Objects of one source file are constructed in the order of their definition, so startValues
    // has to stay below all the globals. Placed above them, it would assign to strings that are
    // not yet constructed, and their own construction would then wipe the values. The order
    // against static objects of other source files is not fixed.
    StartValues()
    {
        // The reader registered below captures nothing and looks at the date settings on each
        // call, so it follows ApplyProgramDateSettings without being registered again.
        InitSessionGlobals();
        // Dates typed into date fields are read by the program's date settings too.
        db::setDateTextReader([](const QString &text, QDate *date) { return TryStrToDate(text, date); });
    }
} startValues;

} // namespace

// Returns a pointer to the global itself, not to a copy: writing through it changes the caption
// for every window, and a caption loaded later is seen through a pointer taken earlier. The caller
// must not delete it.
QString *TextFieldCaption(int n)
{
    static QString *const captions[18] = {
        &TextField1Caption, &TextField2Caption, &TextField3Caption, &TextField4Caption, &TextField5Caption, &TextField6Caption, &TextField7Caption, &TextField8Caption, &TextField9Caption,
        &TextField10Caption, &TextField11Caption, &TextField12Caption, &TextField13Caption, &TextField14Caption, &TextField15Caption, &TextField16Caption, &TextField17Caption, &TextField18Caption};
    // Columns count from 1 and the table from 0: n = 10 gives captions[9], TextField10Caption. For
    // 0, 19 or a negative n the result is nullptr, so a caller with an unchecked number must test
    // it.
    return n >= 1 && n <= 18 ? captions[n - 1] : nullptr;
}

QString *DetailTextFieldCaption(int n)
{
    // The position in this table is the column number less one, so the order of the entries
    // matters. The table holds addresses, which stay the same for the whole run, and so is built
    // only once.
    static QString *const captions[18] = {
        &DetailTextField1Caption, &DetailTextField2Caption, &DetailTextField3Caption, &DetailTextField4Caption, &DetailTextField5Caption, &DetailTextField6Caption, &DetailTextField7Caption, &DetailTextField8Caption, &DetailTextField9Caption,
        &DetailTextField10Caption, &DetailTextField11Caption, &DetailTextField12Caption, &DetailTextField13Caption, &DetailTextField14Caption, &DetailTextField15Caption, &DetailTextField16Caption, &DetailTextField17Caption, &DetailTextField18Caption};
    return n >= 1 && n <= 18 ? captions[n - 1] : nullptr;
}

// Has to run after InitSessionGlobals, which sets the window back to 50. The separator and format
// are the same in both; only the window differs.
void ApplyProgramDateSettings()
{
    DateSeparator = QStringLiteral("-");
    ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    TwoDigitYearCenturyWindow = 70;
}

// Repeats the initializers of the definitions above, so a changed start value has to be changed in
// both places. It can be called again to return to the start state, but that also forgets the
// logon, the connection settings and the loaded captions.
void InitSessionGlobals()
{
    CurrentUserName.clear();
    CurrentUserId = QStringLiteral("k");
    IsSystemAdmin = false;
    CurrentDate.clear();
    ComputerId.clear();
    CompanyName.clear();
    InputMethodName.clear();
    TempDirectory.clear();

    DefaultColor = 0xF1FAFE;
    DefaultColorOnFocus = 0xF8F7C7;
    DefaultEditColor = 0xFDFDEE;
    DefaultLabelColor = 0xB7FDBE;
    LanguageCode = QStringLiteral("GB");
    DefaultSqlType = urSql_Server;
    ChildShowMode = 90;

    ServerName.clear();
    DatabaseUser.clear();
    DatabasePassword.clear();
    ServerAddress.clear();
    FileServerPort.clear();
    FileServerDir.clear();
    FileServerIp.clear();
    FileServerInternetIp.clear();
    DatabaseFailed = false;

    NumberingMode = 0;
    ReminderField.clear();
    ReminderDays = 0;
    ImportFilesEnabled = false;
    SkipServerDelete = false;
    DetailTitleName.clear();
    DetailQueryProgramName = QStringLiteral("档案明细资料查询管理");
    DetailFileProgramName.clear();

    DateSeparator = QStringLiteral("-");
    ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    TwoDigitYearCenturyWindow = 50;

    // Zeroing the counters only forgets the locks; menu items that are disabled at that moment are
    // not enabled here.
    MainClientWidth = 0;
    MainClientHeight = 0;
    MainMenuLockCount = 0;
    MainMenuLockCount2 = 0;
    PopupLockCount = 0;
    PopupLockCount2 = 0;

    // Captions start empty, so a window that shows them before the field configuration is loaded
    // gets blank text.
    DateField1Caption.clear();
    DateField2Caption.clear();
    DateField3Caption.clear();
    DateField4Caption.clear();
    NumberField1Caption.clear();
    NumberField2Caption.clear();
    NumberField3Caption.clear();
    NumberField4Caption.clear();
    NumberField5Caption.clear();
    NumberField6Caption.clear();
    TextField1Caption.clear();
    TextField2Caption.clear();
    TextField3Caption.clear();
    TextField4Caption.clear();
    TextField5Caption.clear();
    TextField6Caption.clear();
    TextField7Caption.clear();
    TextField8Caption.clear();
    TextField9Caption.clear();
    ArchiveNameCaption.clear();
    ArchiveIdCaption.clear();
    TextField10Caption.clear();
    TextField11Caption.clear();
    TextField12Caption.clear();
    DetailDateField1Caption.clear();
    DetailDateField2Caption.clear();
    DetailDateField3Caption.clear();
    DetailDateField4Caption.clear();
    DetailNumberField1Caption.clear();
    DetailNumberField2Caption.clear();
    DetailNumberField3Caption.clear();
    DetailNumberField4Caption.clear();
    DetailNumberField5Caption.clear();
    DetailNumberField6Caption.clear();
    DetailTextField1Caption.clear();
    DetailTextField2Caption.clear();
    DetailTextField3Caption.clear();
    DetailTextField4Caption.clear();
    DetailTextField5Caption.clear();
    DetailTextField6Caption.clear();
    DetailTextField7Caption.clear();
    DetailTextField8Caption.clear();
    DetailTextField9Caption.clear();
    DetailArchiveNameCaption.clear();
    DetailArchiveIdCaption.clear();
    TextNoteCaption.clear();
    DetailTextNoteCaption.clear();
    DetailTextField10Caption.clear();
    DetailTextField11Caption.clear();
    DetailTextField12Caption.clear();
    TextField13Caption.clear();
    TextField14Caption.clear();
    TextField15Caption.clear();
    TextField16Caption.clear();
    TextField17Caption.clear();
    TextField18Caption.clear();
    DetailTextField13Caption.clear();
    DetailTextField14Caption.clear();
    DetailTextField15Caption.clear();
    DetailTextField16Caption.clear();
    DetailTextField17Caption.clear();
    DetailTextField18Caption.clear();
}

// This is not a return to the start state: CurrentUserId and LanguageCode end up empty instead of
// "k" and "GB". DateSeparator and ShortDateFormat are in neither list and keep their values.
void ClearSessionGlobals()
{
    // The list holds pointers, so clear() works on the globals; a list of QString values would
    // hold copies and leave the globals as they were.
    for (QString *s : {&CurrentUserName, &CurrentUserId, &CurrentDate, &ComputerId, &CompanyName,
                       &InputMethodName, &TempDirectory, &LanguageCode, &ServerName,
                       &DatabaseUser, &DatabasePassword, &ServerAddress, &FileServerPort,
                       &FileServerDir, &FileServerIp, &FileServerInternetIp, &ReminderField,
                       &DetailTitleName, &DetailQueryProgramName, &DetailFileProgramName})
        s->clear();
    // Pointers handed out by TextFieldCaption and DetailTextFieldCaption stay valid after this and
    // lead to empty texts.
    for (QString *s : {
             &DateField1Caption, &DateField2Caption, &DateField3Caption, &DateField4Caption,
             &NumberField1Caption, &NumberField2Caption, &NumberField3Caption, &NumberField4Caption,
             &NumberField5Caption, &NumberField6Caption, &TextField1Caption, &TextField2Caption,
             &TextField3Caption, &TextField4Caption, &TextField5Caption, &TextField6Caption,
             &TextField7Caption, &TextField8Caption, &TextField9Caption, &ArchiveNameCaption,
             &ArchiveIdCaption, &TextField10Caption, &TextField11Caption, &TextField12Caption,
             &DetailDateField1Caption, &DetailDateField2Caption, &DetailDateField3Caption, &DetailDateField4Caption,
             &DetailNumberField1Caption, &DetailNumberField2Caption, &DetailNumberField3Caption, &DetailNumberField4Caption,
             &DetailNumberField5Caption, &DetailNumberField6Caption, &DetailTextField1Caption, &DetailTextField2Caption,
             &DetailTextField3Caption, &DetailTextField4Caption, &DetailTextField5Caption, &DetailTextField6Caption,
             &DetailTextField7Caption, &DetailTextField8Caption, &DetailTextField9Caption, &DetailArchiveNameCaption,
             &DetailArchiveIdCaption, &TextNoteCaption, &DetailTextNoteCaption, &DetailTextField10Caption,
             &DetailTextField11Caption, &DetailTextField12Caption, &TextField13Caption, &TextField14Caption,
             &TextField15Caption, &TextField16Caption, &TextField17Caption, &TextField18Caption,
             &DetailTextField13Caption, &DetailTextField14Caption, &DetailTextField15Caption, &DetailTextField16Caption,
             &DetailTextField17Caption, &DetailTextField18Caption})
        s->clear();
}
