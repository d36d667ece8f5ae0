#pragma once
// TZQQuery: the query of every data window. It owns the window's edit cycle: opening with the
// user's stored column layout, appending and editing with automatic values, refusing changes of
// rows whose review status is locked, checking a row before it is saved, saving through cached
// updates or through SQL it generates itself, deleting a row with its dependent rows, and
// stamping the review of a record.
//
// Windows never call append/edit/post/delete/cancel of the dataset directly: they call
// AppendData, EditData, SaveData, DeleteData and CancelData. A refusal shows exactly one
// message box and raises core::Abort, so the calling button handler stops without a second one.
//
// Several desktops save at once. A save that checks keys for duplicates writes inside one
// transaction that holds the locks of the keys' numbering scopes (lib/NumberingLockUnit), and
// checks those keys again in it just before the write: an automatic key that another desktop
// took meanwhile is drawn again (a time stamp id moves on past the taken one), a typed one is
// refused. An edited row is written only while the stored row is still the row as it was read
// when the edit began (read again under a row lock); otherwise the save is refused with the
// message of a row another user changed, the typed values stay, and cancelling the edit shows
// the stored row. A save in a transaction of its own shows no message while it holds the locks.
//
// The window's own handlers of BeforeInsert, BeforeEdit, AfterOpen, BeforePost, AfterScroll
// and OnUpdateError are kept when OpenData first runs and called after the query's own work;
// set them before the first OpenData.

#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/Colors.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class TNumberingTransaction;
class TZQDataSource;
class QWidget;
class TZQDBGrid;
class TZQNDBGrid;

// The table kind stored with a query; it has no effect.
enum TTableType { ttDefault, ttASCII };

// One part of the condition that finds the current row in its table: the column, the value and
// how the value is compared.
struct TRowKeyPart {
    enum Kind { Number, Date, Text };
    QString Column;
    QVariant Value;
    Kind Compare = Text;
};
using TRowKey = QList<TRowKeyPart>;

// A list grid's stored layout of the current user as the query applies it: parallel lists, one
// entry per stored column (widths in pixels and orders as decimal text), owned by the grid.
struct TGridLayout {
    QStringList *CurWidths = nullptr, *CurNames = nullptr, *CurOrders = nullptr;
    QStringList *OldWidths = nullptr, *OldNames = nullptr, *OldOrders = nullptr;
    bool KeepColumnOrder = false;
    // Deletes the stored row of a column that the layout hides.
    std::function<void(const QString &fieldName)> DeleteHiddenField;
};

class TZQQuery : public db::Query {
    Q_OBJECT
public:
    // The owner is the window whose components the query walks (focus, colours, editors).
    explicit TZQQuery(QObject *owner = nullptr);
    ~TZQQuery() override;

    QObject *Owner() const { return m_owner; }
    void SetOwner(QObject *owner);

    // ---- properties
    QString GetTableName() const { return m_tableName; }
    // A changed name replaces the SQL text by "SELECT  *  FROM  " + name, unless the window is
    // being loaded (loading = true).
    void SetTableName(const QString &name, bool loading = false);
    TTableType TableType = ttDefault;
    // Open and not opening.
    bool GetActive() const;
    QString ActiveControl;
    TSqlType SqlType = urSql_Server;
    ui::Color ColorOnFocus = ui::clBlack;
    bool ActiveStatus = false;
    // Each call adds one review status in which a row may (may not) be changed.
    void SetStatusEditValue(const QString &status);
    void SetStatusEditEndValue(const QString &status);
    // nullptr while none was written.
    const QStringList *GetStatusEditValues() const { return m_allowed.get(); }
    const QStringList *GetStatusEditEndValues() const { return m_forbidden.get(); }
    QPointer<TZQQuery> QyMaster;
    QPointer<TZQQuery> QyDetail;
    // Whether the master's status locks this query's rows for `op` (a zqquery::StatusOp), told
    // when `warn`: the status of the master's row as it was read, or `status` when given (as the
    // database holds it now, which may be newer). False without a master or status rules.
    bool MasterStatusLocks(int op, const QString *status = nullptr, bool warn = false) const;
    QString KeyValue;
    QString DetailTable;
    TZQDBGrid *DBGride = nullptr;
    TZQNDBGrid *DBNGride = nullptr;
    QString DetailDError;
    TZQDataSource *ZQDS = nullptr;
    QString StatusMsg;
    bool UpDateTable = false;
    bool NotEdit = false;
    // The delete runs in a transaction of its own (after the question) also without a dependent
    // table: what BeforeDelete reads then holds until the row is gone.
    bool DeleteInTransaction = false;

    // ---- one-shot switches set just before an operation
    bool SilentEdit = false;
    bool NoDeleteConfirm = false;
    bool PostOnly = false;
    bool SaveBySql = false;
    bool CollectCheckMessages = false;

    // A check of the window that must hold together with the duplicate rules (set just before
    // SaveData, cleared by it): it runs inside the save's transaction, under the locks of the
    // rules' scopes and its own, without talking to the user; when it does not hold, Refuse
    // tells the user once the transaction has ended, and the save is refused.
    struct TLockedCheck {
        QStringList Scopes;
        std::function<bool()> Holds;
        std::function<void()> Refuse;
    };
    TLockedCheck LockedCheck;

    bool LastOperationOk = false;
    QString CheckMessages;
    TQueryChildOpen QueryChildOpen;
    QString YearMonthText;   // "YYYYMM" of the login date
    QString DayText;         // "YYYYMMDD" of the local clock
    QString VerifyUserName;
    QString VerifyDate;

    // ---- rule arrays (kept, shared with the window)
    void SetFieldsData(const TFieldsDataArray &data) { m_fieldsData = data; }
    void SetCheckData(const TCheckDataArray &data) { m_checkData = data; }
    void SetInsertData(const TInsertDataArray &data) { m_insertData = data; }
    void SetEditData(const TEditDataArray &data) { m_editData = data; }
    const TFieldsDataArray &GetFieldsData() const { return m_fieldsData; }

    // ---- the edit cycle
    void OpenData();
    void CloseData();
    void AppendData();
    void EditData();
    void SaveData();
    // The checks of SaveData without the write, for a window that has work of its own to do
    // before it saves (an upload under the row's id): the row checks (an automatic key taken
    // meanwhile is drawn again) and, for an edit, whether another user changed the stored row.
    // Refuses as SaveData does; the save itself checks again.
    void CheckSave();
    void CancelData();
    void DeleteData();
    bool DeleteDetailRows();
    void VerifyRecord(const QString &status);
    // Whether the stored row `stored` (its current row) differs from this query's row as read,
    // readValue(i) giving the value of field i as read: every data column both hold that is no
    // blob, compared as stored values compare. A row added here (newHere) does not count the
    // columns it read empty.
    bool DiffersFromStored(const db::Query &stored, const std::function<QVariant(int)> &readValue,
                           bool newHere = false);

    void FocusActiveControl();
    void PaintActiveControl();
    void FocusFieldEditor(const QString &fieldName);
    void UpdateGridsEnabled();
    bool HasField(const QString &fieldName) const;

    // ---- automatic values
    enum TInsertMode { imAllRules, imSingleColumn };
    bool RunInsertData();
    bool FillInsertField(const QString &fieldName);
    bool ExecInsertData(int rule, TInsertMode mode);

    // ---- checks
    bool CheckData();
    // The statement of one rule (empty = skip it) with its values; changed tells whether a key
    // value differs from the one the edit began with (always on a new row).
    QString BuildUniqueWhere(const TCheckData &rule, QVariantList &params, bool &changed) const;
    void ClearCheckValues();
    // Draws the automatic value of a key field again after `taken` was found in use: a time
    // stamp id moves past the taken one (same format), a running number is counted afresh.
    // False when the field has no rule that draws it.
    bool RedrawKeyField(const QString &fieldName, const QString &taken);
    // The numbering scope a duplicate rule checks in: its table and condition with the bound
    // values, and the prefix of the time stamp id it checks (ids of other prefixes never meet).
    // Saves of one scope hold its lock while they check and write (lib/NumberingLockUnit).
    QString NumberingScope(const TCheckData &rule) const;
    // The scopes of the duplicate rules this save of the current row checks (none while silent).
    // Without the stamp ids: not those of keys drawn as time stamp ids (the table's primary key
    // holds them, and ids drawn in runs carry their workstation), for a caller's transaction,
    // which may hold its locks for a long run.
    QStringList SaveScopes(bool withStampIds = true) const;

    // ---- saving one row by generated SQL
    TRowKey BuildRowSql();
    bool ApplyRowSql(const TRowKey &key, bool exists);
    bool DeleteRowSql(const TRowKey &key);
    // The key condition as text with the parameters :K0, :K1, ... and their binding.
    static QString RowKeyCondition(const TRowKey &key);
    static void BindRowKey(db::Query &q, const TRowKey &key);

    // ---- column display, stored layout, linked child query
    void ApplyGridLayout();
    // The part of ApplyGridLayout that works on a loaded layout (the grid owns the lists).
    void ApplyStoredLayout(TGridLayout &layout);
    void ApplyFieldsData();
    // Moves the fields into the column order of the stored layout (none without one).
    void ApplyStoredFieldOrder();
    void OpenDetail();

    // The field values (as text, in field order) when the current edit or delete began.
    const QStringList &OldValues() const { return m_oldValues; }
    bool Opening() const { return m_opening; }

private:
    // Hook handlers.
    void InstallHooks();
    void CheckInsertAllowed(db::Query &q);
    void CheckEditAllowed(db::Query &q);
    void ChainAfterOpen(db::Query &q);
    void ChainBeforePost(db::Query &q);
    void HandleUpdateError(db::Query &q, const core::DatabaseError &e, db::UpdateKind kind,
                           db::UpdateAction &action);

    // Status locking.
    QString RowStatus() const;
    void CheckOwnStatus(bool forDelete);
    void CheckMasterStatus(int op);   // zqquery::StatusOp

    void SetActiveColor(bool on);
    // The rules a save checks again under the lock of their scopes: duplicate rules that refuse
    // (no questions, no existence checks) and whose key is new or changed.
    bool RuleGuardsTheSave(const TCheckData &rule) const;
    // The insert rule that draws the field as a time stamp id, or nullptr.
    const TInsertData *StampRule(const QString &fieldName) const;
    // The duplicate rules again, inside the save's transaction and under its locks, silently:
    // an automatic key taken by another desktop meanwhile is drawn again. The failing rule, or
    // -1 when every key is free.
    int RecheckUnderLock();
    // Ends the delete under way; DeleteData tells `message` once its transaction has ended.
    [[noreturn]] void RefuseDelete(const QString &message);
    // Shows (or collects) the message of a failed rule and puts the focus on its editor.
    void ReportFailedRule(const TCheckData &rule);
    void FocusRuleEditor(const TCheckData &rule);
    // Whether the stored row of an edit differs from the row as it was read when the edit began
    // (another desktop changed it), or is gone; read under a row lock inside the transaction.
    bool StoredRowChanged(const TRowKey &key);
    // The refusal of a row that another user changed: its message, and the row shown as stored
    // once the edit is cancelled.
    void ReportChangedRow();
    // Ends the save's own transaction (given back by rolling back) before a message of the
    // write waits for the user, so that no other desktop waits for the message.
    void ReleaseSaveLocks();
    void StoreOldValues();
    void RememberCheckValues();
    bool Editing() const;
    void RecomputeFooters(bool disableControls);
    void SetGridWidthRecording(bool on);
    void AfterOpenGrids();
    void MarkLayoutNotApplied();
    QWidget *FindWindowControl(const QString &name) const;

    QObject *m_owner = nullptr;
    QString m_tableName;
    TFieldsDataArray m_fieldsData;
    TCheckDataArray m_checkData;
    TInsertDataArray m_insertData;
    TEditDataArray m_editData;
    std::unique_ptr<QStringList> m_allowed;
    std::unique_ptr<QStringList> m_forbidden;
    QStringList m_oldValues;
    QVariantList m_readValues;   // the field values as read when the edit began
    // The keys of rows this query inserted: a column such a row left empty may hold the
    // database's default, which is no change of another user's.
    QSet<QString> m_insertedHere;
    static QString RowKeyText(const TRowKey &key);
    bool m_refreshOnCancel = false;   // a save refused for another's change: cancel shows it
    TNumberingTransaction *m_saveTransaction = nullptr;   // while SaveData writes in its own
    TRowKey m_rowKey;
    QVariant m_keyValueOfDelete;
    std::unique_ptr<db::Query> m_inner;
    std::unique_ptr<db::UpdateSql> m_innerUpdate;
    QString m_rowSqlHead;
    QString m_deleteRefusal;   // what the delete under way was refused with, told after its rollback
    QSet<QString> m_answeredChecks;   // questions the user said yes to for the row being edited
    QStringList m_storedOrder;   // field names in the stored column order

    db::DataSetNotifyEvent m_windowBeforeInsert, m_windowBeforeEdit, m_windowAfterOpen,
        m_windowBeforePost, m_windowAfterScroll;
    db::UpdateErrorEvent m_windowUpdateError;
    bool m_hooksInstalled = false;
    bool m_opening = false;
    bool m_postingInternally = false;
};

// Reopens the query with the SQL behind the progress window and tells how many rows it found
// (lib's OpenWithProgressSteps with the query's CloseData and OpenData). A template so that any
// query with TZQQuery's two operations will do.
template <class ZQQuery> void OpenWithProgress(ZQQuery &query, const QString &sql)
{
    OpenWithProgressSteps(query, sql, [&query] { query.CloseData(); }, [&query] { query.OpenData(); });
}
