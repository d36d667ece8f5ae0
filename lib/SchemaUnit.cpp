/*
 * Runs the schema statements in list order inside one transaction and turns a core::Error into a
 * message and a false result; tests can swap in another list beforehand.
 */
#include "lib/SchemaUnit.h"

#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/ui/Services.h"


namespace {
// Borrowed, not owned: a list set here must outlive the CreateSchema calls that read it.
const QList<TSchemaStep> *g_stepsOverride = nullptr;
}

void SetSchemaStepsForTesting(const QList<TSchemaStep> *steps) { g_stepsOverride = steps; }

bool CreateSchema(db::Database &database)
{
    const QList<TSchemaStep> &steps = g_stepsOverride ? *g_stepsOverride : SchemaSteps();
    bool ok = true;
    try {
        ui::WaitCursor cursor;
        database.startTransaction();
        for (const TSchemaStep &step : steps)
            database.execute(step.Sql);
        database.commit();
    } catch (const core::Error &) {
        ok = false;
        // The failure may come before a transaction is open, and the rollback can throw too;
        // neither may stop the message or the false result.
        try {
            if (database.inTransaction())
                database.rollback();
        } catch (const core::Error &) {
        }
    }
    if (!ok)
        MessageErrorTo(nullptr, QStringLiteral("数据库建立过程发生错误"));
    return ok;
}
