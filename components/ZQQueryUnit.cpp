/*
 * Runs the open, append, edit, save, cancel and delete cycle of a window's dataset, with status
 * locks and a check for rows changed by others. OpenData installs hooks that wrap the window's own
 * handlers, so the checks also run when the dataset enters insert or edit state by another route.
 * A refusal shows its message and then throws a silent abort, which callers let pass. SilentEdit,
 * PostOnly and NotEdit are switches for one operation, set beforehand and cleared along the way.
 * Saving and deleting end their transaction before a refusal is shown, so no lock waits for the
 * user.
 */
#include "components/ZQQueryUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "lib/ExceptUnit.h"
#include "lib/NumberingLockUnit.h"
#include "platform/db/Database.h"
#include "platform/ui/Component.h"

#include <QWidget>
#include <optional>
#include <utility>

using zqquery::StatusOp;
using zqquery::StatusRow;

namespace {

// Runs a step on every way out of a scope.
template <class F> struct Finally {
    F f;
    ~Finally() { f(); }
};
// Lets the template argument be deduced from the lambda in the braces, whose type cannot be
// written out.
template <class F> Finally(F) -> Finally<F>;

// Ends the operation without a message of its own. Callers that have something to tell the user
// show it before calling this.
[[noreturn]] void abortSilently() { throw core::Abort(); }

} // namespace

TZQQuery::TZQQuery(QObject *owner)
    : db::Query(owner), m_inner(std::make_unique<db::Query>()),
      m_innerUpdate(std::make_unique<db::UpdateSql>())
{
    SetOwner(owner);
    m_inner->setRequestLive(true);
    // The key values of the inner statements are bound as parameters.
    m_inner->setParamCheck(true);
    m_inner->setCachedUpdates(true);
    m_inner->setUpdateObject(m_innerUpdate.get());
}

TZQQuery::~TZQQuery()
{
    // The inner query was given a plain pointer to m_innerUpdate, so it is closed while both
    // objects still exist.
    m_inner->close();
}

// The owner is also where ActiveControl is looked up. A null owner is remembered but leaves the
// component ownership as it was.
void TZQQuery::SetOwner(QObject *owner)
{
    m_owner = owner;
    if (owner)
        ui::setOwner(this, owner);
}

void TZQQuery::SetTableName(const QString &name, bool loading)
{
    if (name == m_tableName)
        return;
    m_tableName = name;
    // While loading, the statement already set is kept. Later a new name replaces it with a plain
    // select of the whole table, and setting the same name again changes nothing.
    if (!loading)
        sql().setText(QStringLiteral("SELECT  *  FROM  ") + name);
}

bool TZQQuery::GetActive() const
{
    // A dataset that is still opening does not count as active yet.
    return state() != db::dsInactive && state() != db::dsOpening;
}

void TZQQuery::SetStatusEditValue(const QString &status)
{
    // Created with the first value, so a null list means that no such rule was given.
    if (!m_allowed)
        m_allowed = std::make_unique<QStringList>();
    m_allowed->append(status);
}

void TZQQuery::SetStatusEditEndValue(const QString &status)
{
    if (!m_forbidden)
        m_forbidden = std::make_unique<QStringList>();
    m_forbidden->append(status);
}

bool TZQQuery::Editing() const
{
    return state() == db::dsEdit || state() == db::dsInsert;
}

bool TZQQuery::HasField(const QString &fieldName) const
{
    return !fieldName.isEmpty() && findField(fieldName) != nullptr;
}

void TZQQuery::SetActiveColor(bool on)
{
    if (ZQDS)
        ZQDS->ActiveColor = on;
}

// ---- hooks ----------------------------------------------------------------------------------

void TZQQuery::InstallHooks()
{
    // A second run would save the wrappers as the window's handlers, and each would then call
    // itself without end. Handlers the window wants wrapped must be set before the first OpenData.
    if (m_hooksInstalled)
        return;
    m_windowBeforeInsert = BeforeInsert;
    m_windowBeforeEdit = BeforeEdit;
    m_windowAfterOpen = AfterOpen;
    m_windowBeforePost = BeforePost;
    m_windowAfterScroll = AfterScroll;
    m_windowUpdateError = OnUpdateError;
    BeforeInsert = [this](db::Query &q) { CheckInsertAllowed(q); };
    BeforeEdit = [this](db::Query &q) { CheckEditAllowed(q); };
    AfterOpen = [this](db::Query &q) { ChainAfterOpen(q); };
    BeforePost = [this](db::Query &q) { ChainBeforePost(q); };
    AfterScroll = [this](db::Query &) { OpenDetail(); };
    OnUpdateError = [this](db::Query &q, const core::DatabaseError &e, db::UpdateKind kind,
                           db::UpdateAction &action) { HandleUpdateError(q, e, kind, action); };
    m_hooksInstalled = true;
}

void TZQQuery::CheckInsertAllowed(db::Query &q)
{
    // Comes first, because a refusal must stop the insert before the focus moves or the window's
    // handler runs.
    CheckMasterStatus(int(StatusOp::Append));
    if (!SilentEdit)
        FocusActiveControl();
    if (m_windowBeforeInsert)
        m_windowBeforeInsert(q);
}

void TZQQuery::CheckEditAllowed(db::Query &q)
{
    // A silent edit skips the status checks and the focus change, which lets VerifyRecord alter a
    // row whose status is locked.
    if (SilentEdit) {
        SetActiveColor(false);
    } else {
        CheckOwnStatus(false);
        CheckMasterStatus(int(StatusOp::Edit));
        FocusActiveControl();
    }
    RememberCheckValues();
    // The row as read, which a save finds stored unchanged; back into edit after a failed save
    // (NotEdit) the row holds the values typed, and the row as read stays.
    if (!NotEdit) {
        m_readValues.clear();
        for (int i = 0; i < fieldCount(); ++i)
            m_readValues << field(i).value();
        m_refreshOnCancel = false;
    }
    if (m_windowBeforeEdit)
        m_windowBeforeEdit(q);
}

void TZQQuery::ChainAfterOpen(db::Query &q)
{
    if (m_windowAfterOpen)
        m_windowAfterOpen(q);
}

void TZQQuery::ChainBeforePost(db::Query &q)
{
    // The window's handler is skipped while m_postingInternally is set.
    if (!m_postingInternally && m_windowBeforePost)
        m_windowBeforePost(q);
}

void TZQQuery::HandleUpdateError(db::Query &q, const core::DatabaseError &e, db::UpdateKind kind,
                                 db::UpdateAction &action)
{
    // The window's handler runs first and may choose the action. Only then is the row put back
    // into edit state.
    if (m_windowUpdateError)
        m_windowUpdateError(q, e, kind, action);
    if (!isEmpty() && !Editing()) {
        // Let the user correct the row: back into edit state without the edit stamps.
        NotEdit = true;
        EditData();
    }
}

// ---- status locking -------------------------------------------------------------------------

QString TZQQuery::RowStatus() const
{
    db::Field *f = findField(QStringLiteral("STATUS"));
    // A table without a STATUS field gives an empty status, not an error.
    return f ? f->asString() : QString();
}

void TZQQuery::CheckOwnStatus(bool forDelete)
{
    if (!ActiveStatus)
        return;
    const QString status = RowStatus();
    bool byForbidden = false;
    if (zqquery::StatusLocked(m_allowed.get(), m_forbidden.get(), status, &byForbidden)) {
        MessageWarn(zqquery::StatusRefusal(forDelete ? StatusOp::Delete : StatusOp::Edit,
                                           StatusRow::Own, byForbidden, StatusMsg, status));
        abortSilently();
    }
}

void TZQQuery::CheckMasterStatus(int opCode)
{
    const auto op = StatusOp(opCode);
    TZQQuery *master = QyMaster;
    if (!master)
        return;
    // A detail row needs a master row to belong to. This is tested even when the master has no
    // status locking.
    if (op == StatusOp::Append && master->isEmpty()) {
        MessageWarn(zqquery::MasterEmptyMessage);
        abortSilently();
    }
    if (MasterStatusLocks(opCode, nullptr, true))
        abortSilently();
}

// Tests the given status, or the master's present one when the pointer is null. With warn false
// the caller gets the answer without a message.
bool TZQQuery::MasterStatusLocks(int opCode, const QString *status, bool warn) const
{
    const TZQQuery *master = QyMaster;
    if (!master || !master->ActiveStatus)
        return false;
    const QString s = status ? *status : master->RowStatus();
    bool byForbidden = false;
    if (!zqquery::StatusLocked(master->GetStatusEditValues(), master->GetStatusEditEndValues(), s, &byForbidden))
        return false;
    if (warn)
        MessageWarn(zqquery::StatusRefusal(StatusOp(opCode), StatusRow::Master, byForbidden, StatusMsg, s));
    return true;
}

// ---- the edit cycle -------------------------------------------------------------------------

void TZQQuery::OpenData()
{
    if (cachedUpdates() && updateObject() && !requestLive())
        setRequestLive(true);
    InstallHooks();
    // The detail is closed before the master is opened, so it does not go on showing rows of an
    // earlier master row.
    if (QyDetail)
        QyDetail->CloseData();
    if (!active()) {
        disableControls();
        m_opening = true;
        bool failed = false;
        QString failure;
        {
            // Runs on success, failure and abort alike. Without it a failed open would leave the
            // controls disabled.
            Finally restore{[this] {
                ApplyFieldsData();
                enableControls();
                SetGridWidthRecording(true);
                m_opening = false;
            }};
            try {
                ApplyGridLayout();
                SetGridWidthRecording(false);
                open();
                ApplyStoredFieldOrder();
            } catch (const core::Abort &) {
                // An abort has already been dealt with and passes through. Other failures are only
                // noted here, so that their message appears after the restore step has enabled the
                // controls again.
                throw;
            } catch (const std::exception &e) {
                failed = true;
                failure = DatabaseFailureText(e, QStringLiteral("数据库操作过程发生错误"));
            }
        }
        if (failed) {
            MessageWarn(failure);
            abortSilently();
        }
        AfterOpenGrids();
    }
    // Also runs when the dataset was already open, so a repeated OpenData still brings the window
    // up to date.
    if (m_windowAfterScroll)
        m_windowAfterScroll(*this);
}

void TZQQuery::CloseData()
{
    close();
    MarkLayoutNotApplied();
}

void TZQQuery::AppendData()
{
    if (SilentEdit)
        SetActiveColor(false);
    try {
        append();
        ClearCheckValues();
        UpdateGridsEnabled();
        RunInsertData();
    } catch (const std::exception &) {
        // A failure in append or in the steps after it must not leave a half-filled new row
        // behind. When the insert never began there is nothing to cancel.
        if (Editing())
            CancelData();
        abortSilently();
    }
}

void TZQQuery::EditData()
{
    if (SilentEdit)
        SetActiveColor(false);
    // With the hooks installed this runs CheckEditAllowed, which may abort before any line below
    // is reached.
    edit();
    UpdateGridsEnabled();
    // Has to come before the fill rules below, so that the old values are those from before the
    // automatic changes.
    StoreOldValues();
    if (SilentEdit)
        return;
    // Set after a failed save: the row already holds typed values, and the fill rules must not
    // overwrite them. The flag is used up here.
    if (NotEdit) {
        NotEdit = false;
    } else {
        for (const TEditData &rule : m_editData)
            if (db::Field *f = findField(rule.FieldName))
                f->setAsString(rule.FillValue);
    }
    PaintActiveControl();
}

void TZQQuery::SaveData()
{
    // Taken and cleared at once, so the extra check serves this save alone, even if the save stops
    // early.
    const TLockedCheck locked = LockedCheck;
    LockedCheck = {};
    LastOperationOk = false;
    if (!Editing())
        abortSilently();
    if (SilentEdit)
        SetActiveColor(false);
    db::Database *database = findDatabase();
    // Inside the caller's transaction the checks themselves run under the locks of their scopes;
    // otherwise they run first without them (their questions may wait for the user), and the
    // duplicate rules run again under the locks just before the write.
    const bool callersTransaction = database && database->inTransaction();
    if (callersTransaction) {
        try {
            LockNumberingScopes(*database, SaveScopes(false) + locked.Scopes);
        } catch (const std::exception &) {
            MessageWarn(QStringLiteral("数据库操作过程发生错误"));
            abortSilently();
        }
    }
    if (!SilentEdit && !CheckData())
        abortSilently();

    const bool isNew = state() == db::dsInsert;
    m_rowKey = BuildRowSql();
    const bool tableAndKey = !m_tableName.trimmed().isEmpty() && !m_rowKey.isEmpty();
    // True when the row is to be written by a statement of its own. Without a table name or key,
    // urStandard falls back to posting and applying the cached updates, while the other types are
    // refused below.
    const bool bySql = cachedUpdates() && !PostOnly && (SqlType == urStandard || SaveBySql);

    // Covers every exit from here on. The pointer to the transaction must be cleared because it
    // refers to a local of this call. The refusals above leave the one-time switches untouched, so
    // the row can be saved again in the same mode.
    Finally finish{[this] {
        m_postingInternally = false;
        m_saveTransaction = nullptr;
        UpdateGridsEnabled();
        SetActiveColor(true);
        if (!Editing())
            RecomputeFooters(true);
        SilentEdit = false;
        PostOnly = false;
        m_answeredChecks.clear();
    }};
    if (bySql && !tableAndKey && SqlType != urStandard) {
        MessageWarn(QStringLiteral("没有TableName或LSQLEND"));
        abortSilently();
    }

    // An edited row is written only while it is stored as it was read; numbers and keys only
    // while no other desktop holds them. A row only posted to the cache is written later.
    const bool writesNow = !(cachedUpdates() && PostOnly);
    const QStringList scopes = SaveScopes() + locked.Scopes;
    const bool rowCheck = !isNew && tableAndKey && database;
    std::optional<TNumberingTransaction> transaction;
    // A transaction is opened only when there is something to guard: an edited row to compare,
    // scopes to lock or an extra check. A new row without any of these is written directly.
    if (database && writesNow && (rowCheck || !scopes.isEmpty() || locked.Holds)) {
        int failed = -1;
        bool lockedFailed = false;
        bool changedByOther = false;
        try {
            // Inside the caller's transaction the scopes were locked before the checks, so none
            // are passed again.
            transaction.emplace(*database, callersTransaction ? QStringList() : scopes);
            if (!callersTransaction)
                failed = RecheckUnderLock();
            // Asked only when the rules passed; failed stays -1 as long as no rule is broken.
            lockedFailed = failed < 0 && locked.Holds && !locked.Holds();
            // A new row's key drawn again under the lock is the one it is written and read back by.
            if (isNew)
                m_rowKey = BuildRowSql();
            // A row that cannot be read back is left to the write, which reports its error.
            if (failed < 0 && !lockedFailed && rowCheck) {
                try {
                    changedByOther = StoredRowChanged(m_rowKey);
                } catch (const core::DatabaseError &) {
                }
            }
        } catch (const core::Abort &) {
            if (transaction)
                transaction->Rollback();
            throw;
        } catch (const std::exception &e) {
            if (transaction)
                transaction->Rollback();
            MessageWarn(DatabaseFailureText(e, QStringLiteral("数据库操作过程发生错误")));
            abortSilently();
        }
        if (failed >= 0 || lockedFailed || changedByOther) {
            // Rolled back before the message, so that the locks are not held while the user reads
            // it.
            transaction->Rollback();
            if (failed >= 0) {
                ReportFailedRule(m_checkData[failed]);
            } else if (lockedFailed) {
                if (locked.Refuse)
                    locked.Refuse();
            } else {
                ReportChangedRow();
            }
            abortSilently();
        }
        // Lets ReleaseSaveLocks reach the transaction while the row is being written.
        m_saveTransaction = &*transaction;
    }

    bool saved = true;
    bool clearLog = false;
    try {
        if (bySql && tableAndKey) {
            // A false result is a refusal without an exception: the row is not posted, the
            // transaction is rolled back and LastOperationOk ends up false.
            saved = ApplyRowSql(m_rowKey, !isNew);
            if (saved)
                post();
        } else if (bySql) {
            post();
            applyUpdates();
        } else if (cachedUpdates() && !PostOnly) {
            post();
            applyUpdates();
            clearLog = SqlType == urSql_Server;
        } else {
            post();
        }
        if (transaction) {
            if (saved)
                transaction->Commit();
            else
                transaction->Rollback();
        }
    } catch (...) {
        if (transaction)
            transaction->Rollback();
        throw;
    }
    // Only after the transaction has been committed, so a failed commit leaves the pending changes
    // in the cache.
    if (clearLog)
        commitUpdates();
    if (saved && isNew && !m_rowKey.isEmpty())
        m_insertedHere.insert(RowKeyText(m_rowKey));
    m_refreshOnCancel = false;
    LastOperationOk = saved;
}

void TZQQuery::ReportChangedRow()
{
    // Makes the next CancelData read the row again, so the user sees what the other user stored.
    m_refreshOnCancel = true;
    MapEngineError(core::EngineError({core::engine::entry(core::engine::RecordChanged,
                                                          QStringLiteral("Record changed by another user"))}),
                   0);
}

// Does the checks of a save without writing. Only an edited row with a table name is compared with
// the stored one, since a new row has nothing to compare.
void TZQQuery::CheckSave()
{
    if (!Editing() || !CheckData())
        abortSilently();
    if (state() != db::dsEdit || m_tableName.trimmed().isEmpty())
        return;
    const TRowKey key = BuildRowSql();
    bool changed = false;
    try {
        changed = StoredRowChanged(key);
    } catch (const core::DatabaseError &) {
        // The save reports what it cannot read or write.
    }
    if (changed) {
        ReportChangedRow();
        abortSilently();
    }
}

void TZQQuery::ReleaseSaveLocks()
{
    // Outside a save that opened a transaction the pointer is null and nothing happens.
    if (m_saveTransaction)
        m_saveTransaction->Rollback();
}

void TZQQuery::CancelData()
{
    m_answeredChecks.clear();   // a row edited again is asked again
    if (cachedUpdates() && ((SqlType != urStandard && !SaveBySql) || (PostOnly && SaveBySql)))
        cancelUpdates();
    cancel();
    if (m_refreshOnCancel && !Editing()) {
        // The save was refused because another user changed the row: show the row as stored.
        m_refreshOnCancel = false;
        try {
            // A refresh is tried only when no cached changes are pending. If it fails, the cancel
            // itself still counts.
            if (active() && !updatesPending())
                refresh();
        } catch (const std::exception &) {
        }
    }
    UpdateGridsEnabled();
    SetActiveColor(true);
    // Must come before SilentEdit is cleared below, because the argument depends on it.
    if (!Editing())
        RecomputeFooters(!SilentEdit);
    SilentEdit = false;
    PostOnly = false;
}

void TZQQuery::DeleteData()
{
    LastOperationOk = false;
    m_deleteRefusal.clear();
    // The switch counts for this one call, whatever stops it.
    const bool noConfirm = NoDeleteConfirm;
    NoDeleteConfirm = false;
    if (isEmpty())
        abortSilently();
    // Silent and post-only deletes skip the row's own status, but the master's status is still
    // tested.
    if (!SilentEdit && !PostOnly)
        CheckOwnStatus(true);
    CheckMasterStatus(int(StatusOp::Delete));
    if (!noConfirm && !MessageAsk(QStringLiteral("请确认是否删除")))
        abortSilently();

    StoreOldValues();
    // The key and the KeyValue field are read now, because the row is gone once deleteRecord has
    // run and the dependent rows are removed after that.
    m_rowKey = BuildRowSql();
    m_keyValueOfDelete = KeyValue.isEmpty() ? QVariant() : QVariant(fieldByName(KeyValue).asString());
    const bool tableAndKey = !m_tableName.trimmed().isEmpty() && !m_rowKey.isEmpty();

    // The row and its dependent rows go in one transaction.
    db::Database *database = DetailTable.isEmpty() && !DeleteInTransaction ? nullptr : findDatabase();
    // Inside a caller's transaction nothing is committed or rolled back here; that stays with the
    // caller.
    const bool ownTransaction = database && !database->inTransaction();
    if (ownTransaction)
        database->startTransaction();
    auto removeRow = [this] {
        deleteRecord();
        DeleteDetailRows();
    };
    try {
        if (cachedUpdates() && !PostOnly) {
            if ((SqlType == urStandard || SaveBySql) && tableAndKey) {
                removeRow();
                if (DeleteRowSql(m_rowKey))
                    CancelData();
            } else if (SqlType == urStandard || !SaveBySql) {
                // A refused dependent delete drops the pending delete of the row as well.
                try {
                    removeRow();
                    applyUpdates();
                } catch (...) {
                    CancelData();
                    throw;
                }
            } else {
                // Saving by statement needs both table name and key, so nothing has been deleted
                // yet when this is refused.
                RefuseDelete(QStringLiteral("没有TableName或LSQLEND"));
            }
        } else {
            removeRow();
        }
        if (ownTransaction)
            database->commit();
    } catch (...) {
        if (ownTransaction) {
            database->rollback();
            // A live dataset has dropped the row that the database kept: show it again.
            if (!cachedUpdates() && active())
                refresh();
        }
        // Told once the transaction has ended: the other desktops wait for none of its rows
        // while the message is open.
        if (!m_deleteRefusal.isEmpty())
            MessageWarn(std::exchange(m_deleteRefusal, QString()));
        throw;
    }
    m_postingInternally = false;
    SilentEdit = false;
    PostOnly = false;
    LastOperationOk = true;
}

// Works from m_keyValueOfDelete, which DeleteData fills beforehand. It returns true or aborts
// through RefuseDelete, so DeleteData need not look at the result.
bool TZQQuery::DeleteDetailRows()
{
    if (DetailTable.isEmpty())
        return true;
    if (QyDetail)
        QyDetail->CloseData();
    if (KeyValue.isEmpty())
        RefuseDelete(QStringLiteral("没有KeyValue 属性"));
    if (!ExecSql(databaseName(), "DELETE FROM " + DetailTable + " WHERE " + KeyValue + " = ?",
                 QVariantList{m_keyValueOfDelete.toString()}))
        RefuseDelete(DetailDError + QStringLiteral("删除过程发生错误"));
    return true;
}

void TZQQuery::RefuseDelete(const QString &message)
{
    // Only stored here. DeleteData shows it after its rollback.
    m_deleteRefusal = message;
    abortSilently();
}

void TZQQuery::VerifyRecord(const QString &status)
{
    if (!active() || isEmpty())
        return;
    // Makes the edit and the save below skip the status checks, the fill rules, CheckData and the
    // focus change.
    SilentEdit = true;
    disableControls();
    // If a field is missing or the save fails, the row is taken out of edit state before the
    // controls are enabled again.
    Finally done{[this] {
        if (Editing())
            CancelData();
        enableControls();
    }};
    EditData();
    fieldByName(QStringLiteral("STATUS")).setAsString(status);
    fieldByName(QStringLiteral("VERIFY_NAME")).setAsString(VerifyUserName);
    fieldByName(QStringLiteral("VERIFY_DATE")).setAsString(VerifyDate);
    SaveData();
    SilentEdit = false;
}

void TZQQuery::StoreOldValues()
{
    // Holds the values as text by field index, so an entry fits only while the field list stays
    // the same.
    m_oldValues.clear();
    for (int i = 0; i < fieldCount(); ++i)
        m_oldValues << field(i).asString();
}

// ---- focus and colour -----------------------------------------------------------------------

QWidget *TZQQuery::FindWindowControl(const QString &name) const
{
    for (QObject *c : ui::components(m_owner))
        if (auto *w = qobject_cast<QWidget *>(c); w && w->objectName() == name)
            return w;
    return nullptr;
}

void TZQQuery::FocusActiveControl()
{
    if (SilentEdit || ActiveControl.isEmpty())
        return;
    for (QObject *c : ui::components(m_owner)) {
        auto *w = qobject_cast<QWidget *>(c);
        // A control with tag 5 is passed over and the search goes on. The first match takes the
        // focus.
        if (w && w->objectName() == ActiveControl && ComponentTag(w) != 5) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void TZQQuery::PaintActiveControl()
{
    if (SilentEdit || ActiveControl.isEmpty())
        return;
    for (QObject *c : ui::components(m_owner)) {
        auto *w = qobject_cast<QWidget *>(c);
        // Only edit controls are coloured, so another kind of control with that name may receive
        // the focus but keeps its colour.
        if (w && w->objectName() == ActiveControl && IsEditFamilyControl(w)) {
            SetControlColor(w, ColorOnFocus);
            return;
        }
    }
}
