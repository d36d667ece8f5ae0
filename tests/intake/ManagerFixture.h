#pragma once
// The intake manager on the scratch database of IntakeTest, opened as the main window opens it,
// with helpers that select tree nodes and read the list.

#include "IntakeTestSupport.h"

#include "components/ZQTreeViewUnit.h"
#include "frame/PrintEntryUnit.h"
#include "intake/IntoArchiveFormUnit.h"

namespace intaketest {

// The manager on the scratch database, opened as the main window opens it.
class ManagerTest : public IntakeTest {
protected:
    void TearDown() override
    {
        if (window)
            window->free();
        RegisterPrintEntry({});
    }
    TIntoArchiveForm *open(testsupport::Responder &responder)
    {
        window = ui::createForm<TIntoArchiveForm>(nullptr);
        IntakeWindow = window;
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
    QStringList listed(const QString &column = QStringLiteral("ARCHIVE_ID"))
    {
        QStringList out;
        TZQQuery *q = window->Query;
        if (!q->active())
            return out;
        for (q->first(); !q->eof(); q->next())
            out << q->fieldByName(column).asString();
        q->first();
        return out;
    }
    void addStagedRecords()
    {
        addStaged("S1", "001", "A-01", "文书总目");
        addStaged("S2", "001001", "A-02", "行政会议纪要");
        addStaged("S3", "001001001", "A-03", "二〇二三年会议纪要");
        addStaged("S4", "001002", "A-04", "人事任免");
        addStaged("S5", "002", "B-01", "科技会议纪要");
    }

    TFileServerClient client;
    TIntoArchiveForm *window = nullptr;
};

} // namespace intaketest
