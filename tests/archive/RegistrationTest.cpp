// The archive window joins the main window as "ArchiveForm"; the start-up reminder's preset
// reaches it.
#include "archive/ArchiveFormUnit.h"
#include "archive/ArchiveWindows.h"
#include "frame/MainFormUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "tests/support/DbFixtures.h"

#include <gtest/gtest.h>

// Clears the factory kept under "ArchiveForm", lets RegisterArchiveWindows put one there, then
// builds two windows from it, one with a filled preset and one with a default preset, and compares
// their filter fields.
TEST(ArchiveRegistration, ChildWindowWithThePresetOfTheReminder)
{
    InitSessionGlobals();
    auto database = testsupport::TestDatabase::create(db::Backend::SQLite);
    ASSERT_TRUE(CreateSchema(database->database()));
    // An empty factory blanks the entry, so the one looked up later can only come from
    // RegisterArchiveWindows.
    RegisterChildWindow(QStringLiteral("ArchiveForm"), {});
    ASSERT_FALSE(ChildWindowFactory(QStringLiteral("ArchiveForm")));
    RegisterArchiveWindows();
    const TChildWindowFactory factory = ChildWindowFactory(QStringLiteral("ArchiveForm"));
    ASSERT_TRUE(factory);
    TChildWindowPreset preset;
    preset.FindWhere = QStringLiteral("DATE_FIELD1 <= '06/01/2024'");
    preset.FindCaption = QStringLiteral("查找条件：(档案日期 - 2024年6月1日) 小于等于 3");
    preset.PresetFilter = true;
    // The cast gives null if the factory builds another window type; with no parent passed, the
    // test frees the window itself.
    auto *form = dynamic_cast<TArchiveForm *>(factory(nullptr, preset));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->PresetFilter);
    EXPECT_EQ(form->FindWhere, preset.FindWhere);
    EXPECT_EQ(form->FindCaption, preset.FindCaption);
    form->free();
    // The same factory must carry nothing over from the first preset: the caption is back to its
    // bare prefix.
    auto *plain = dynamic_cast<TArchiveForm *>(factory(nullptr, TChildWindowPreset{}));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->PresetFilter);
    EXPECT_EQ(plain->FindCaption, QStringLiteral("查找条件："));
    plain->free();
    // The registry is shared state, so the entry is emptied again for whatever runs next in this
    // process.
    RegisterChildWindow(QStringLiteral("ArchiveForm"), {});
}
