#pragma once
// The archive window on a scratch database: a user with the archive program's rights, a type
// tree of three levels, records, and scripted answers for the window's modal dialogs (the find
// dialog, the sort question, the choosers).

#include "ArchiveTestSupport.h"

#include "archive/ArchiveFormUnit.h"
#include "archive/ArchiveHooks.h"
#include "components/SelectArchivesTypeFormUnit.h"
#include "components/SelectItemFormUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/PasswordHashUnit.h"
#include "platform/net/Socket.h"
#include "platform/ui/Controls.h"

#include <QTreeWidgetItem>

namespace archivetest {

// The find dialog closed by "全部数据", by its close button, or with conditions of (caption,
// relation, value) joined by "并且".
inline void answerFindAll(testsupport::Responder &r)
{
    r.form([](QDialog *d) {
        static_cast<TZQFindForm *>(d)->AllDataButtonClick();
        return static_cast<TZQFindForm *>(d)->modalResult();
    });
}

inline void answerFindClosed(testsupport::Responder &r)
{
    r.form([](QDialog *) { return int(ui::mrCancel); });
}

struct FindCondition {
    QString caption;
    QString relation;
    QString value;
    bool orWithPrevious = false;
};

inline void answerFind(testsupport::Responder &r, const QList<FindCondition> &conditions)
{
    r.form([conditions](QDialog *d) {
        auto *f = static_cast<TZQFindForm *>(d);
        for (const FindCondition &c : conditions) {
            const int field = f->ComboBox1->findText(c.caption);
            EXPECT_GE(field, 0) << c.caption.toStdString();
            f->ComboBox1->setCurrentIndex(field);
            f->FieldChange();
            f->ComboBox2->setCurrentIndex(f->ComboBox2->findText(c.relation));
            f->TextEdit->setText(c.value);
            (c.orWithPrevious ? f->OrButton : f->AndButton)->setChecked(true);
            f->DownButtonClick();
        }
        f->SureButtonClick();
        return f->modalResult();
    });
}

// A choice dialog answered with its 1-based item (0: closed without a choice).
inline void answerChoice(testsupport::Responder &r, int item, QStringList *shownItems = nullptr)
{
    r.form([item, shownItems](QDialog *d) {
        auto *f = qobject_cast<TSelectItemForm *>(d);   // either option dialog
        EXPECT_NE(f, nullptr);
        if (!f)
            return int(ui::mrCancel);
        if (shownItems)
            *shownItems = f->RadioGroup->items();
        if (item == 0)
            return int(ui::mrCancel);
        f->RadioGroup->setItemIndex(item - 1);
        f->Button1Click(f);
        return f->modalResult();
    });
}

// The type chooser answered with the node of that id (expanding the tree down to it);
// `afterChoice` runs once it is chosen (what another desktop does meanwhile).
inline void answerType(testsupport::Responder &r, const QString &typeId, std::function<void()> afterChoice = {})
{
    r.form([typeId, afterChoice](QDialog *d) {
        auto *f = static_cast<TSelectArchivesTypeForm *>(d);
        TZQTreeView *tree = f->ZQTreeView;
        QTreeWidgetItem *node = tree->RootNode();
        for (int level = 1; node && level * 3 <= typeId.size(); ++level) {
            node->setExpanded(true);
            QTreeWidgetItem *next = nullptr;
            for (int i = 0; i < node->childCount(); ++i)
                if (tree->GetNodeId(node->child(i)) == typeId.left(level * 3))
                    next = node->child(i);
            node = next;
        }
        EXPECT_NE(node, nullptr) << typeId.toStdString();
        tree->setCurrentItem(node);
        f->Button1Click(f);
        if (afterChoice)
            afterChoice();
        return f->modalResult();
    });
}

class ArchiveWindowTest : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        startArchiveSession();
        database = std::make_unique<ArchiveDatabase>(GetParam());
        addUser(QStringLiteral("001"), QStringLiteral("王建国"), true);
        grant(QStringLiteral("001"), QStringLiteral("是"));
        addTypes();
    }
    void TearDown() override
    {
        if (window)
            window->free();
        ArchiveHooks() = TArchiveHooks{};
    }

    void addUser(const QString &id, const QString &name, bool system)
    {
        database->exec("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                       "VALUES (:ID, :NAME, :PW, :SYS, :STOP)",
                       {{"ID", id}, {"NAME", name}, {"PW", HashPassword("1")},
                        {"SYS", system ? QStringLiteral("是") : QStringLiteral("否")}, {"STOP", QStringLiteral("有效")}});
    }
    // Rights of the archive program (group 1, program 2): the add right and the others as given.
    void grant(const QString &user, const QString &add, const QString &manage = QStringLiteral("是"),
               const QString &review = QStringLiteral("是"), const QString &documents = QStringLiteral("是"))
    {
        database->exec("DELETE FROM SYS_RIGHT_TABLE WHERE USE_ID = :U AND COMPOSE_ID = 1 AND PROGRAM_ID = 2", {{"U", user}});
        database->exec("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, DElETE_RIGHT, "
                       "BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) VALUES (:U, 1, 2, :A, :M, :A, '是', '是', :R, :D)",
                       {{"U", user}, {"A", add}, {"M", manage}, {"R", review}, {"D", documents}});
    }
    // 001 文书档案 > 001001 行政类 > 001001001 2023年, 001002 人事类; 002 科技档案.
    void addTypes()
    {
        database->addType("001", "文书档案", "G001", 1);
        database->addType("001001", "行政类", "001", 1);
        database->addType("001001001", "2023年", "001001", 1);
        database->addType("001002", "人事类", "001", 2);
        database->addType("002", "科技档案", "G001", 2);
    }

    // Creates and shows the window: the first find and the sort question come from the script
    // the caller queued.
    TArchiveForm *open(testsupport::Responder &responder)
    {
        window = ui::createForm<TArchiveForm>(nullptr);
        window->FileServerClient = &client;
        window->show();
        pump();
        EXPECT_TRUE(responder.allAnswered());
        return window;
    }
    QTreeWidgetItem *node(const QString &typeId)
    {
        TZQTreeView *tree = window->ZQTreeView;
        QTreeWidgetItem *n = tree->RootNode();
        for (int level = 1; n && level * 3 <= typeId.size(); ++level) {
            n->setExpanded(true);
            QTreeWidgetItem *next = nullptr;
            for (int i = 0; i < n->childCount(); ++i)
                if (tree->GetNodeId(n->child(i)) == typeId.left(level * 3))
                    next = n->child(i);
            n = next;
        }
        return n;
    }
    void select(const QString &typeId)
    {
        QTreeWidgetItem *n = typeId == "G001" ? window->ZQTreeView->RootNode() : node(typeId);
        ASSERT_NE(n, nullptr) << typeId.toStdString();
        window->ZQTreeView->setCurrentItem(n);
        pump(2);
    }
    QStringList listedNumbers()
    {
        QStringList out;
        TZQQuery *q = window->Query;
        if (!q->active())
            return out;
        const db::Bookmark b = q->getBookmark();
        for (q->first(); !q->eof(); q->next())
            out << q->fieldByName("ARCHIVE_ID").asString();
        if (!b.isNull() && q->bookmarkValid(b))
            q->gotoBookmark(b);
        return out;
    }
    bool locate(const QString &archiveId) { return window->Query->locate("ARCHIVE_ID", archiveId); }

    testsupport::Responder guard;
    std::unique_ptr<ArchiveDatabase> database;
    TFileServerClient client;
    TArchiveForm *window = nullptr;
};

} // namespace archivetest
