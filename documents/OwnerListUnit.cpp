/*
 * Builds and fills the pop-up lists that show the rows of one owner record. SetupOwnerListQuery
 * prepares a list's query and its write statements once, and ShowOwnerRows then loads the rows of
 * whichever owner is current. The other functions supply the owner line, the stamp rules and the
 * layout.
 */
#include "documents/OwnerListUnit.h"

#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/Controls.h"

QString CurrentFieldText(const db::Query *query, const QString &name)
{
    // A missing query, row or field gives empty text, so OwnerLineText then shows the caption with
    // nothing behind it.
    if (!query || !query->active() || query->isEmpty())
        return {};
    const db::Field *f = query->findField(name);
    return f ? f->asString() : QString();
}

QString OwnerLineText(const db::Query *owner, const QString &numberCaption, const QString &numberColumn,
                      const QString &nameCaption, const QString &nameColumn)
{
    QString line = numberCaption + QStringLiteral(": ") + CurrentFieldText(owner, numberColumn);
    if (!nameCaption.isEmpty())
        line += QStringLiteral("  ") + nameCaption + QStringLiteral(": ") + CurrentFieldText(owner, nameColumn);
    return line;
}

void SetupOwnerListQuery(TZQAppPopForm *list, const QString &table, const QStringList &columns,
                         const QString &keyWhere)
{
    TZQQuery *query = list->Query;
    query->setDatabaseName(DossaroSQLDataBase);
    query->SetTableName(table, true);
    QStringList values, sets;
    for (const QString &c : columns) {
        // For LEND_ID and NOTE this gives "(LEND_ID, NOTE) VALUES (:LEND_ID, :NOTE)" and "SET
        // LEND_ID = :LEND_ID, NOTE = :NOTE". Parameters carry the column names, so the names in
        // the list must match the table's.
        values << QLatin1Char(':') + c;
        sets << c + QStringLiteral(" = :") + c;
    }
    db::UpdateSql &u = *list->UpdateSQL1;
    u.insertSql().setText(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    // The key clause is appended as it stands and must bring its leading space and WHERE; an empty
    // one would change or delete every row of the table.
    u.modifySql().setText(QStringLiteral("UPDATE %1 SET %2").arg(table, sets.join(QStringLiteral(", "))) + keyWhere);
    u.deleteSql().setText(QStringLiteral("DELETE FROM ") + table + keyWhere);
    query->DBNGride = list->DBGrid;
    query->ZQDS = list->DS;
}

void FollowOwnerMoves(TZQDataSource *dataSource, const std::array<ui::Button *, 4> &moves)
{
    dataSource->Button_First = moves[0];
    dataSource->Button_Prior = moves[1];
    dataSource->Button_Next = moves[2];
    dataSource->Button_Last = moves[3];
}

// Adds to the rules the list already has. User and date are read now, not when a row is inserted.
void AppendCreateStamps(TInsertDataArray &rules)
{
    rules.append(TInsertData{QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), {}, 0, CurrentUserName, nullptr,
                             QStringLiteral("A"), {}, {}});
    rules.append(TInsertData{QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), {}, 0, CurrentDate, nullptr,
                             QStringLiteral("A"), {}, {}});
}

void SetEditStamps(TEditDataArray &rules)
{
    // Unlike the create stamps, these replace whatever rules were there, so a list's own edit
    // rules have to be added afterwards.
    rules.clear();
    rules.append(TEditData{QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), CurrentUserName});
    rules.append(TEditData{QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), CurrentDate});
}

void ShowOwnerRows(TZQAppPopForm *list, TZQ3DLabel *ownerLine, const QString &line, const QString &sql,
                   const QString &ownerParam, const QString &ownerId)
{
    ownerLine->SetCaption(line);
    ownerLine->setGeometry(0, 4, list->Panel3->width(), 22);
    ownerLine->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // The old owner's rows are closed before the statement and its parameter change.
    list->Query->CloseData();
    SetSqlWithParams(*list->Query, sql, {{ownerParam, ownerId}});
    list->Query->OpenData();
}

void PlaceOwnerList(TZQAppPopForm *list, QWidget *ownerLine)
{
    // At a height of 600 the buttons take the lowest 72, the owner line the top 30, and the grid
    // the 498 between.
    const int w = list->width(), h = list->height(), band = 72;
    list->Panel2->setGeometry(0, h - band, w, band);
    list->Panel1->setGeometry(0, 0, w, h - band);
    list->Panel3->setGeometry(0, 0, w, 30);
    list->Panel1000->setGeometry(0, 30, w, h - band - 30);
    list->DBGrid->setGeometry(0, 0, w, h - band - 30);
    ownerLine->setGeometry(0, 4, w, 22);
}
