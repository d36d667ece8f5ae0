#pragma once
// The intake manager on the scratch database of IntakeTest, opened as the main window opens it,
// with helpers that select tree nodes and read the list.

#include "IntakeTestSupport.h"

#include "components/ZQTreeViewUnit.h"
#include "frame/PrintEntryUnit.h"
#include "intake/IntoArchiveFormUnit.h"
#include "tests/support/fileserver/FileServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace intaketest {

// Selects the tree node of the category ("G001": the root) and lets the list follow.
inline void selectNode(TIntoArchiveForm *window, const QString &typeId)
{
    TZQTreeView *tree = window->ZQTreeView;
    QTreeWidgetItem *n = tree->RootNode();
    for (int level = 1; typeId != "G001" && n && level * 3 <= typeId.size(); ++level) {
        n->setExpanded(true);
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < n->childCount(); ++i)
            if (tree->GetNodeId(n->child(i)) == typeId.left(level * 3))
                next = n->child(i);
        n = next;
    }
    ASSERT_NE(n, nullptr) << typeId.toStdString();
    tree->setCurrentItem(n);
    pump(2);
}

// A column of the rows the list shows, in order.
inline QStringList listedColumn(TIntoArchiveForm *window, const QString &column = QStringLiteral("ARCHIVE_ID"))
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
    void select(const QString &typeId) { selectNode(window, typeId); }
    QStringList listed(const QString &column = QStringLiteral("ARCHIVE_ID")) { return listedColumn(window, column); }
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

// The manager with a real file server on a free port and the import of files switched on; the
// files the staged records name sit in the folder tree under base.
class FilesManagerTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        server = std::make_unique<testsupport::FileServer>();
        server->publish();
        ImportFilesEnabled = true;
        database->exec("INSERT INTO SYS_ID_TABLE (NAME_ID, AUTO_ID) VALUES ('导入电子文件', '是')");
        base = folder.path() + "/资料";
        QDir().mkpath(base);
    }
    void TearDown() override
    {
        ManagerTest::TearDown();
        server.reset();
    }
    // A file of the tree with its own bytes.
    QByteArray put(const QString &relative, int size = 3000)
    {
        const QString file = base + "/" + relative;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QByteArray bytes;
        for (int i = 0; i < size; ++i)
            bytes.append(char((i * 7 + relative.size() * 31) % 256));
        bytes.append(relative.toUtf8());
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return bytes;
    }
    // Counted once the server has ended every transfer: an upload whose client went away before
    // its size line keeps its temporary file until the server notices the close.
    int storedFiles()
    {
        QElapsedTimer waited;
        waited.start();
        while (server->store().transfersInUse() != 0 && waited.elapsed() < 5000)
            QThread::msleep(5);
        return int(QDir(server->storeDir()).entryList(QDir::Files).size());
    }

    std::unique_ptr<testsupport::FileServer> server;
    QString base;
};

} // namespace intaketest
