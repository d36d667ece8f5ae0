#pragma once
// The function library every window uses: the rule records that windows hand to their queries,
// grids and condition builders; the message boxes; the one-statement SQL helpers; the text,
// number, money and date helpers.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class QComboBox;
class QDate;
class QObject;

namespace ui {
class ToolBar;
}

namespace db {
class Database;
class Query;
}

// ---------------------------------------------------------------------------------------------
// Dynamic arrays of rule records.
//
// A window fills an array and hands it to a component, which keeps the same array: element
// changes made later on either side are seen by the other (the query clears the old values of
// its checks in place). Copies of a TDynArray therefore share their elements.
template <typename T>
class TDynArray {
public:
    TDynArray() : m_items(std::make_shared<std::vector<T>>()) {}
    TDynArray(std::initializer_list<T> items) : m_items(std::make_shared<std::vector<T>>(items)) {}

    int length() const { return int(m_items->size()); }
    int size() const { return length(); }
    bool isEmpty() const { return m_items->empty(); }
    // Resizes in place (new elements are default records); the sharing is kept.
    void setLength(int n) { m_items->resize(n < 0 ? 0 : size_t(n)); }
    void append(const T &item) { m_items->push_back(item); }
    void clear() { m_items->clear(); }

    T &operator[](int i) { return (*m_items)[size_t(i)]; }
    const T &operator[](int i) const { return (*m_items)[size_t(i)]; }

    typename std::vector<T>::iterator begin() { return m_items->begin(); }
    typename std::vector<T>::iterator end() { return m_items->end(); }
    typename std::vector<T>::const_iterator begin() const { return m_items->begin(); }
    typename std::vector<T>::const_iterator end() const { return m_items->end(); }

    // True when both name the same shared elements.
    bool sharesWith(const TDynArray &other) const { return m_items == other.m_items; }

private:
    std::shared_ptr<std::vector<T>> m_items;
};

// ---------------------------------------------------------------------------------------------
// Rule records.

// The SQL dialect generated text is written in. The client always runs with urSql_Server.
enum TSqlType { urStandard, urSql_Server, urAccess };

// The one-letter type code of a column's configured type: "String" -> "C", "Integer"/"Float"
// -> "N", "Date" -> "D", anything else "C".
QString TypeCodeOfFieldType(const QString &fieldType);

// One column of a window as the query, the grids and the condition builders see it.
struct TFieldsData {
    QString FieldName;
    QString DisplayName;
    qint32 DisplayWidth = 0;      // > 0 width in characters; -1 grid hidden, query width 0; -2 grid hidden
    bool MoneyCells = false;
    qint32 MinCells = 0;
    QString SumFieldName;
    QString FooterText;           // "@Sum", "@Count", fixed text, or empty
    QString FooterFormat;
    QString Decimals;             // decimals as text for rounded display of "N"; empty = none
    QString RoundingMode;         // "五舍六入", "三舍四入", "二舍三入", "一舍二入", else ordinary
    QString TypeCode;             // "C", "N", "D"
    QString ValueList;
    QString TableAlias;
    QString FindKind;             // "T", "LS", "LT", "Y", "D", "DLS", "B", "BLS", "S", "DT", ...
    QString SubTable;
    QString SubField;
    QString SubWhereField;
    bool IsRequired = false;
    QWidget *EditControl = nullptr;   // not owned
    bool IsVisible = false;
};

// One part of the key of a uniqueness or existence check.
struct TCheckFieldsData {
    QString FieldName;
    QString SqlField;
    QString OldValue;
    QString FixedValue;
    QString TypeCode;
};

// One check TZQQuery runs before it saves a row.
struct TCheckData {
    std::array<TCheckFieldsData, 11> KeyParts;
    QString FailMessage;
    QString FillFields;
    QString KeyField;
    QString ExtraCondition;           // appended to the check's SQL; may hold "?" markers
    bool AlwaysCheck = false;
    QWidget *FocusTarget = nullptr;   // not owned
    QString SqlHead;                  // empty = check off
    bool MustBeAbsent = false;
    bool SkipIfEmpty = false;
    bool AskOnly = false;
    bool IsEditing = false;
    QVariantList ExtraParams;         // the values of ExtraCondition's "?" markers, in order
};

// One value TZQQuery fills in when a row is inserted.
struct TInsertData {
    QString FieldName;
    QString DisplayName;
    QString CounterScope;
    qint32 CounterLength = 0;
    QString FillValue;
    db::Query *SourceDataSet = nullptr;   // not owned
    QString InsertKind;                   // "A", "T", "L", "B", "C", "Y", "M", "D" (any case)
    QString IdPrefix;
    QVariantList CounterParams;           // the values of CounterScope's "?" markers, in order
};

// One value TZQQuery stamps on the row every time editing begins.
struct TEditData {
    QString FieldName;
    QString DisplayName;
    QString FillValue;
};

// One link between a master query and its child query.
struct TFieldName {
    QString MasterField;
    QString ChildField;
    QString TypeCode;
};

// The child query TZQQuery reopens on every scroll of its master.
struct TQueryChildOpen {
    std::array<TFieldName, 11> LinkFields;
    QString ChildSqlHead;
    db::Query *ChildDataSet = nullptr;    // not owned
    bool ChildActive = false;
};

// One relation offered by the condition builders.
struct TFindConnectTypeName {
    QString SqlOperator;
    QString DisplayText;
};

// One column of an Excel export.
struct TExcelFieldName {
    QString FieldName;
    QString DisplayName;
};

using TFieldsDataArray = TDynArray<TFieldsData>;
using TCheckDataArray = TDynArray<TCheckData>;
using TInsertDataArray = TDynArray<TInsertData>;
using TEditDataArray = TDynArray<TEditData>;
using TFindConnectNamearray = TDynArray<TFindConnectTypeName>;
using TExcelFieldArray = TDynArray<TExcelFieldName>;

// The five relations the builders' constructors offer, in their order.
TFindConnectNamearray DefaultConnectNames();

// ---------------------------------------------------------------------------------------------
// Message boxes. Every box goes through ui::interaction().

void MessageWarn(const QString &text);                    // "提示信息", warning, OK
void MessageError(const QString &text);                   // "错误信息", error, OK
bool MessageAsk(const QString &text);                     // "提示信息", text + " ?", Yes/No
void MessageWarnTo(QWidget *owner, const QString &text);
void MessageErrorTo(QWidget *owner, const QString &text);
bool MessageAskTo(QWidget *owner, const QString &text);

// Gives the window the keyboard focus, also when the program is not in front.
void ForceFocus(QWidget *window);

// ---------------------------------------------------------------------------------------------
// SQL helpers. The database name is the connection name, in practice "DossaroSQLDataBase".
// Statements are written in the system's dialect. Without parameters a ":" in the text is taken
// literally. Values are bound, never written into the text, either by name to the statement's
// ":NAME" markers ({{"ID", id}, {"NAME", name}}) or in order ({id, name}) to its "?" markers
// (or, when it has none, to its ":NAME" markers in order of appearance). Colons and question
// marks inside quoted strings stay literal.
class SqlParams {
public:
    SqlParams() = default;
    SqlParams(const QVariantMap &named) : m_named(named) {}
    SqlParams(std::initializer_list<std::pair<QString, QVariant>> named);
    SqlParams(const QVariantList &positional) : m_positional(positional) {}
    SqlParams(std::initializer_list<QVariant> positional) : m_positional(positional) {}

    bool isEmpty() const { return m_named.isEmpty() && m_positional.isEmpty(); }
    const QVariantMap &named() const { return m_named; }
    const QVariantList &positional() const { return m_positional; }
    void insert(const QString &name, const QVariant &value) { m_named.insert(name, value); }
    void append(const QVariant &value) { m_positional.append(value); }

private:
    QVariantMap m_named;
    QVariantList m_positional;
};

// Gives a query its statement and binds the values as described above (parameter checking on
// only when there are values).
void SetSqlWithParams(db::Query &query, const QString &sql, const SqlParams &params);

inline const QString DossaroSQLDataBase = QStringLiteral("DossaroSQLDataBase");

// True; false on any exception (nothing shown).
bool ExecSql(const QString &databaseName, const QString &sql, const SqlParams &params = {});
// Writes the row of `table` whose `keyColumns` hold the values of `row` (which has every column
// to write, keys included, and at least one other): updates it, or inserts it when there is none. An insert that meets
// the row another workstation wrote meanwhile updates that row instead, so that the later save
// wins as it would one after the other. False (nothing shown) when no row was written.
bool SaveKeyedRow(const QString &databaseName, const QString &table, const QStringList &keyColumns,
                  const QVariantMap &row);
// The same, for callers that report the failure themselves: the error of a row that could not
// be written passes to the caller.
void WriteKeyedRow(const QString &databaseName, const QString &table, const QStringList &keyColumns,
                   const QVariantMap &row);
// A new open query the caller owns; errors pass to the caller.
std::unique_ptr<db::Query> OpenSql(const QString &databaseName, const QString &sql,
                                   const SqlParams &params = {});
// The first column of the row of `table` whose `keyColumn` is `id`, read for a change: inside a
// transaction on PostgreSQL the row stays locked to its end (`lockClause`: " FOR UPDATE", or
// " FOR KEY SHARE" where the row only has to stay); the embedded database's transaction holds the
// whole file. Empty and *present false when there is none. Errors pass to the caller.
QString ReadRowForChange(const QString &databaseName, const QString &table, const QString &column,
                         const QString &keyColumn, const QString &id, bool *present = nullptr,
                         const QString &lockClause = QStringLiteral(" FOR UPDATE"));
// First field of the first row as text; empty without a row. Errors pass to the caller.
QString QueryValue(const QString &databaseName, const QString &sql, const SqlParams &params = {});
// First field of the first row through StrToMoney; 0 without a row. Errors pass.
double QueryNumber(const QString &databaseName, const QString &sql, const SqlParams &params = {});
// Null without a row; the value for one field; a QVariantList of the first row otherwise.
QVariant QueryRow(const QString &databaseName, const QString &sql, const SqlParams &params = {});

// Twins over a connection object; errors pass to the caller.
bool ExecAdoSql(db::Database &connection, const QString &sql, const SqlParams &params = {});
std::unique_ptr<db::Query> OpenAdoSql(db::Database &connection, const QString &sql,
                                      const SqlParams &params = {});
QString QueryAdoValue(db::Database &connection, const QString &sql, const SqlParams &params = {});
// 0 without a row, else the first field's text unconverted.
QVariant QueryAdoNumber(db::Database &connection, const QString &sql, const SqlParams &params = {});
// Invalid QVariant without a row; one row of one field: the value; else rows as a QVariantList
// of QVariantLists ([row][field]).
QVariant QueryAdoRows(db::Database &connection, const QString &sql, const SqlParams &params = {});

// Twins over a data set the caller owns: it is closed, given the text and opened or executed.
bool ExecClientSql(db::Query &dataSet, const QString &sql, const SqlParams &params = {});
db::Query &OpenClientSql(db::Query &dataSet, const QString &sql, const SqlParams &params = {});
QString QueryClientValue(db::Query &dataSet, const QString &sql, const SqlParams &params = {});
QVariant QueryClientNumber(db::Query &dataSet, const QString &sql, const SqlParams &params = {});
QVariant QueryClientRows(db::Query &dataSet, const QString &sql, const SqlParams &params = {});

// Format wrappers: the k-th "%s", "%d", "%f" ... marker of the format becomes the bound
// parameter ":FMT<k>" taking the k-th value ("%%" stays a "%"); no value is ever written into
// the SQL text. FormatToBound gives the statement and its parameters.
QString FormatToBound(const QString &format, const QVariantList &args, SqlParams *params);
bool ExecSqlFmt(const QString &databaseName, const QString &format, const QVariantList &args);
QString QueryValueFmt(const QString &databaseName, const QString &format, const QVariantList &args);
QVariant QueryRowFmt(const QString &databaseName, const QString &format, const QVariantList &args);
bool ExecAdoSqlFmt(db::Database &connection, const QString &format, const QVariantList &args);
QString QueryAdoValueFmt(db::Database &connection, const QString &format, const QVariantList &args);
QVariant QueryAdoRowsFmt(db::Database &connection, const QString &format, const QVariantList &args);
bool ExecClientSqlFmt(db::Query &dataSet, const QString &format, const QVariantList &args);
QString QueryClientValueFmt(db::Query &dataSet, const QString &format, const QVariantList &args);
QVariant QueryClientRowsFmt(db::Query &dataSet, const QString &format, const QVariantList &args);

// The texts of the named field of every row of the open query, as the combo's items.
void FillComboFromQuery(QComboBox *combo, db::Query &query, const QString &fieldName);

// The nesting lock of menu items and tool buttons by Tag (see the counters of ZQFileUnit).
// The menu is a ui::MainMenu or a ui::PopupMenu (nothing happens without one); the items
// affected are the second-level items, those under each top-level item.
void SetMenuItemsEnabled(ui::ToolBar *toolBar, QObject *menu, bool enable, int &counterA,
                         int &counterB, bool useB);
void SetPopupItemsEnabled(ui::ToolBar *toolBar, QObject *menu, bool enable, int &counterA,
                          int &counterB, bool useB);

// Reopens the query with the SQL behind the progress window and tells how many rows it found;
// the query's own close and open operations are given (none: the plain close and open).
void OpenWithProgressSteps(db::Query &query, const QString &sql,
                           const std::function<void()> &closeData,
                           const std::function<void()> &openData);

// ---------------------------------------------------------------------------------------------
// Text, number, money and date helpers. None raises.

double StrToMoney(const QString &text);
QString FormatRounded(int decimals, const QString &mode, double value);
QString AmountToCapital(const QString &amount);
QString IntegerToCapital(const QString &digits);
QString FourDigitsToCapital(const QString &digits);
QString CentsToCapital(const QString &cents);
QString DigitCapital(int digit);
QString SplitItem(const QString &text, const QString &separator, int n);
QString PadLeftZeros(const QString &text, int n);
QString ExtractDirPart(const QString &path);
bool IsDirectory(const QString &path);
QString GetTempDirectory();        // with a trailing separator
QString GetWorkingDirectory();
QString HostToIp(const QString &hostName);   // "a.b.c.d " (one trailing blank) or empty
QString ReadComputerName();
// Deletes the stray local table files (*.DB, *.MB, except SYS_BACK_TABLE.DB) of that folder
// only. Never give it the working directory or a folder holding a database.
void DeleteTableFiles(const QString &folder);
// The first step of the client: measures the screen and, when it is narrower than 1024 pixels,
// warns (NarrowScreenWarning). Returns the measured width.
int CheckScreenResolution();
// The warning of a screen narrower than 1024 pixels and the attempt to switch to 1024 x 768
// (this platform never changes the display); false, nothing shown, for a wide enough screen.
bool NarrowScreenWarning(int screenWidth);
int IntMax(int a, int b);

// Dates as the program reads and writes them, by ShortDateFormat, DateSeparator and
// TwoDigitYearCenturyWindow (ZQFileUnit). StrToDate raises core::ConvertError
// "'<text>' is not a valid date" for a text that is no date.
bool TryStrToDate(const QString &text, QDate *date);
QDate StrToDate(const QString &text);
QString DateToStr(const QDate &date);
int IntMin(int a, int b);
