// TArchiveForm: what the window builds from the field configuration, and its settings command
// (the field layout designer and the due-date reminder).
#include "archive/ArchiveFormUnit.h"

#include "archive/ArchiveHooks.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/SharedSettingsUnit.h"
#include "lib/ZQFileUnit.h"

#include <cmath>

// Turns the field configuration in QyFieldName into the column order, column descriptors and check
// rules that the list, the grid and the find dialog share. SeedDefaultFields, ApplyFieldOrder and
// ReloadFieldArrays run in that order when the window is shown; SetFieldLayout repeats the last
// two after the designer has changed the configuration. The settings command leads either there or
// to the reminder, whose choice is written to the text settings and mirrored in ReminderField and
// ReminderDays.
void TArchiveForm::SeedDefaultFields()
{
    ::SeedDefaultFields(*QyFieldName);
}

void TArchiveForm::ApplyFieldOrder()
{
    ::ApplyFieldOrder(*Query, *QyFieldName);
    SelectHead = QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE ");
}

void TArchiveForm::ReloadFieldArrays()
{
    // Query, grid and find dialog take the same descriptors, so a caption or order changed in the
    // configuration reaches all three together.
    ReloadArchiveFieldArrays(*QyFieldName, Fields);
    Query->SetFieldsData(Fields.ColumnDescriptors);
    DBGrid1->SetFieldsData(Fields.ColumnDescriptors);
    FindFormDialog->SetFieldsData(Fields.ColumnDescriptors);
    // Mode 3 has no number check, so rule 0 gets the number's duplicate message in the other modes
    // only.
    if (NumberingMode != 3 && !CheckRules.isEmpty())
        CheckRules[0].FailMessage = ArchiveIdCaption + QStringLiteral("重复");
}

void TArchiveForm::BuildCheckArray()
{
    BuildArchiveCheckArray(CheckRules, NumberingMode);
    Query->SetCheckData(CheckRules);
}

void TArchiveForm::Button_OtherClick(QObject *)
{
    // Only the settings whose windows are there are offered: one alone is run at once.
    const bool layout = bool(ArchiveHooks().OpenFieldDesigner), reminder = bool(ArchiveHooks().OpenDatePrompt);
    // Exactly one hook is set here, so the value of layout alone tells which command to run.
    if (layout != reminder) {
        layout ? SetFieldLayout() : SetReminderField();
        return;
    }
    if (!layout)
        return;
    switch (ChooseQueryOption2Preset(0, QStringLiteral("设置档案字段"), QStringLiteral("设置档案提醒字段"),
                                     QStringLiteral("操作选择"))) {
    case 1:
        SetFieldLayout();
        break;
    case 2:
        SetReminderField();
        break;
    default:
        break;
    }
}

void TArchiveForm::SetFieldLayout()
{
    if (!IsSystemAdmin) {
        MessageWarn(QStringLiteral("只有系统管理员才能设置"));
        return;
    }
    if (!SelectedNode) {
        MessageWarn(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    // A designer that reports no change ends the command before anything is closed or cleared.
    const auto &designer = ArchiveHooks().OpenFieldDesigner;
    if (!designer || !designer(*QyFieldName))
        return;
    BuildCheckArray();
    // Reopening reads the stored configuration again; the order and the descriptors below are both
    // derived from these rows.
    QyFieldName->CloseData();
    QyFieldName->OpenData();
    Query->CloseData();
    DBGrid1->ClearLayoutForAllUsers();
    DBGrid1->LayoutApplied = false;
    ApplyFieldOrder();
    ReloadFieldArrays();
    DBGrid1->ApplyLayout();
    // OpenMasterQuery returns early for a list that still counts as current, so the mark is
    // dropped before the call.
    QueryCurrent = false;
    OpenMasterQuery();
    DBGrid1->raise();
}

void TArchiveForm::SetReminderField()
{
    QStringList items;
    QList<std::pair<QString, QString>> dateColumns;   // (display name, field name)
    if (QyFieldName->active()) {
        for (QyFieldName->first(); !QyFieldName->eof(); QyFieldName->next()) {
            const QString type = QyFieldName->fieldByName(QStringLiteral("FIELD_TYPE")).asString();
            if (type != QLatin1String("Date") && type != QLatin1String("DATE"))
                continue;
            const QString caption = QyFieldName->fieldByName(QStringLiteral("FIELD_DISPLAY_NAME")).asString();
            items << caption;
            dateColumns.append({caption, QyFieldName->fieldByName(QStringLiteral("FIELD_NAME")).asString()});
        }
    }
    // With no date column the reminder is switched off without opening the dialog; a closed
    // configuration query ends here too.
    if (items.isEmpty()) {
        MessageWarn(QStringLiteral("档案字段没有日期字段,不能设置提醒字段"));
        SaveTextSetting(QStringLiteral("提醒字段"), QStringLiteral("否"));
        ReminderField.clear();
        return;
    }
    const auto &prompt = ArchiveHooks().OpenDatePrompt;
    if (!prompt)
        return;
    // The two blank entries go into the drop-down only, not into dateColumns, so choosing one
    // leaves field empty.
    items << QString() << QString();
    QString chosen, days;
    if (!prompt(items, chosen, days))
        return;
    // Only one of the configured date columns may be watched: a caption that none of them
    // carries (any more) switches the reminder off.
    QString field;
    if (!chosen.isEmpty())
        for (const auto &[caption, name] : dateColumns)
            if (caption == chosen) {
                // If two date columns carry the same caption, the first in configuration order is
                // taken.
                field = name;
                break;
            }
    ReminderField = field;
    if (!field.isEmpty()) {
        SaveTextSetting(QStringLiteral("提醒名称"), chosen);
        SaveTextSetting(QStringLiteral("提醒字段"), field);
        SaveTextSetting(QStringLiteral("提醒天数"), days);
        // The setting keeps the days as typed, while the window uses a whole number: an amount of
        // 2.5 becomes 3.
        ReminderDays = int(std::lround(StrToMoney(days)));
    } else {
        // Switching off overwrites the field setting alone; the stored name and days stay as they
        // were.
        SaveTextSetting(QStringLiteral("提醒字段"), QStringLiteral("否"));
    }
}
