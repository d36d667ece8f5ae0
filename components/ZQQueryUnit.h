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
// The window's own handlers of BeforeInsert, BeforeEdit, AfterOpen, BeforePost, AfterScroll
// and OnUpdateError are kept when OpenData first runs and called after the query's own work;
// set them before the first OpenData.

#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/Colors.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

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
    QString KeyValue;
    QString DetailTable;
    TZQDBGrid *DBGride = nullptr;
    TZQNDBGrid *DBNGride = nullptr;
    QString DetailDError;
    TZQDataSource *ZQDS = nullptr;
    QString StatusMsg;
    bool UpDateTable = false;
    bool NotEdit = false;

    // ---- one-shot switches set just before an operation
    bool SilentEdit = false;
    bool NoDeleteConfirm = false;
    bool PostOnly = false;
    bool SaveBySql = false;
    bool CollectCheckMessages = false;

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
    void CancelData();
    void DeleteData();
    bool DeleteDetailRows();
    void VerifyRecord(const QString &status);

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
    TRowKey m_rowKey;
    QVariant m_keyValueOfDelete;
    std::unique_ptr<db::Query> m_inner;
    std::unique_ptr<db::UpdateSql> m_innerUpdate;
    QString m_rowSqlHead;
    QString m_lastAskedCheck;
    QStringList m_storedOrder;   // field names in the stored column order

    db::DataSetNotifyEvent m_windowBeforeInsert, m_windowBeforeEdit, m_windowAfterOpen,
        m_windowBeforePost, m_windowAfterScroll;
    db::UpdateErrorEvent m_windowUpdateError;
    bool m_hooksInstalled = false;
    bool m_opening = false;
    bool m_postingInternally = false;
};
