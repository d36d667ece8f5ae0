// Batch add and batch export of 1,000 files of 256 KiB through the archive document list, on
// SQLite and a file server on loopback, against the same bytes sent and fetched by the
// document-protocol client alone in the same run (the baseline: what the list cannot do
// faster). The list's figures include its rows, ids, orders, the progress window and the grid.
// Three runs, each on an archive record of its own, the list and the client alone taking turns at
// going first; the figures are medians, with the processor time of this process beside them (the
// file server runs in it too). The machine's load is printed first and last, the ratios list /
// client last, one per line ("ratio <name> <value>").
#include "bench/BenchSupport.h"
#include "components/ZQQueryUnit.h"
#include "documents/AttachmentFilesUnit.h"
#include "documents/SelectArchivesMasterFileFormUnit.h"
#include "components/SelectItemFormUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQThreadUnit.h"
#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/net/Socket.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Interaction.h"
#include "server/DocumentService.h"
#include "server/TransferStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

// BENCH_FILES counts only as a positive number. Unset, zero and text that does not parse give 0
// from Qt and fall back to 1000.
const int kFiles = qEnvironmentVariableIntValue("BENCH_FILES") > 0 ? qEnvironmentVariableIntValue("BENCH_FILES") : 1000;
constexpr qint64 kFileSize = 256 * 1024;

// The file server's user list: one fixed user, the same name and number that main puts into
// CurrentUserName and CurrentUserId. Change both places together.
class Users : public depot::DepotDatabase {
public:
    QList<depot::ActiveUser> activeUsers() override { return {{QStringLiteral("王建国"), QStringLiteral("001")}}; }
    QStringList archiveFiles(const QString &) override { return {}; }
    QStringList detailFiles(const QString &) override { return {}; }
};

// The batch command's questions: the chooser picks the option, the open dialog returns the
// files, the folder dialog the export folder, and the export's final message is answered.
class Answers : public ui::Interaction {
public:
    // Counted from 1, while the radio group counts from 0. throughTheList sets 1 before BatchAdd
    // and 2 before BatchExport.
    int option = 1;
    QStringList files;
    QString folder;
    int messageBox(const ui::MessageRequest &r) override
    {
        // The export's success text passes silently. Other messages are answered too, but land on
        // stderr, so a problem shows without mixing into the figures on stdout.
        if (!r.text.contains(QStringLiteral("成功导出")))
            std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return ui::mrOk;
    }
    ui::FileAnswer fileDialog(const ui::FileRequest &r) override
    {
        ui::FileAnswer a;
        a.accepted = true;
        // A folder request gets the export folder as its single entry; other kinds of request get
        // the whole input list.
        a.files = r.kind == ui::FileRequest::Folder ? QStringList{folder} : files;
        return a;
    }
    std::optional<QColor> colorDialog(QWidget *, const QColor &) override { return std::nullopt; }
    bool printerDialog(const ui::PrinterRequest &) override { return false; }
    int runModal(QDialog *form) override
    {
        // No modal loop runs here: the choice is set on the form and its button clicked directly,
        // so no time goes into waiting for a user. The returned mrNone carries nothing of the
        // choice.
        if (auto *chooser = qobject_cast<TSelectItemForm *>(form)) {
            chooser->RadioGroup->setItemIndex(option - 1);
            chooser->Button1->click();
            return ui::mrNone;
        }
        // A window nobody planned for is named and cancelled, since with no user present it would
        // otherwise wait forever.
        std::fprintf(stderr, "unexpected window: %s\n", form->metaObject()->className());
        return ui::mrCancel;
    }
};

// Fills one file with kFileSize pseudo-random bytes. The seed is the file's index, so contents
// repeat from one execution to the next but differ between files.
void writeFile(const QString &path, int seed)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray block(kFileSize, Qt::Uninitialized);
    // The multiplier is odd, so modulo 2^32 different seeds give different starting values; seed 0
    // starts at 1.
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (qint64 i = 0; i < kFileSize; ++i) {
        // A linear congruential step that relies on unsigned 32-bit wrap-around. The top byte is
        // used because the low bits of such a generator repeat after short periods. Seed 0: x goes
        // from 1 to 1103527590, whose top byte is 65.
        x = x * 1103515245u + 12345u;
        block[i] = char(x >> 24);
    }
    f.write(block);
}

using bench::msSince;

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first. A value the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    bench::printLoad("at the start");
    InitSessionGlobals();
    CurrentUserName = QStringLiteral("王建国");
    CurrentUserId = QStringLiteral("001");
    CurrentDate = QStringLiteral("2024-05-06");
    ComputerId = QStringLiteral("1");
    ArchiveIdCaption = QStringLiteral("档案编号");
    ArchiveNameCaption = QStringLiteral("档案名称");
    Answers answers;
    ui::setInteraction(&answers);

    QTemporaryDir dir;
    const QString aliasPath = dir.filePath(QStringLiteral("aliases.conf"));
    bench::CreateBenchDatabase(aliasPath, dir.filePath(QStringLiteral("databases")));
    db::Database d;
    d.setAliasStorePath(aliasPath);
    d.setAliasName(QStringLiteral("BenchLink"));
    d.setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
    d.setParams({QStringLiteral("DATABASE NAME=BenchDataBase")});
    d.open();
    if (!CreateSchema(d)) {
        std::fprintf(stderr, "schema not created\n");
        return 1;
    }
    const int runs = 3;
    // One archive record per run, so no list finds the documents of an earlier run. arg() replaces
    // both %1 marks: run 2 gives R2 and 2024-002.
    for (int run = 1; run <= runs; ++run)
        d.execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                                 "ARCHIVE_NAME, STATUS) VALUES ('R%1', '001', '2024-00%1', '基建合同', '未审核')")
                      .arg(run));

    Users users;
    depot::TransferStore store(&users);
    QDir().mkpath(dir.filePath(QStringLiteral("store")));
    store.setStoreDir(dir.filePath(QStringLiteral("store")));
    depot::DocumentService service(store);
    // Port 0 lets the system pick a free port, so the real number can be read from the service
    // only after a successful start.
    if (!service.start(0, QHostAddress::LocalHost)) {
        std::puts("cannot listen");
        return 1;
    }
    ServerAddress = QStringLiteral("127.0.0.1");
    FileServerPort = QString::number(service.port());

    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    QStringList files;
    for (int i = 0; i < kFiles; ++i) {
        // The index is padded to four digits, so 7 gives 0007. The files are written once, before
        // any clock starts, and serve every run.
        files << dir.filePath(QStringLiteral("in/扫描件%1.pdf").arg(i, 4, 10, QLatin1Char('0')));
        writeFile(files.last(), i);
    }
    std::printf("Batch add and export of %d files of %lld KiB through the archive document list\n", kFiles,
                kFileSize / 1024);

    // Both ways of sending share this one client: the plain loops call it directly, the list gets
    // it as FileServerClient.
    TFileServerClient client;
    struct Timing {
        std::vector<double> ms, cpu;
        // Call this right after the measured work: the wall time comes in finished, but the
        // processor time is read here and cpu0, the reading from before the work, is subtracted.
        void add(double wall, double cpu0)
        {
            ms.push_back(wall);
            cpu.push_back(bench::cpuMs() - cpu0);
        }
    };
    Timing plainAdd, plainExport, listAdd, listExport;
    int rows = 0, written = 0;
    // Once false it stays false: it ends the loops early, marks the summary FAILED and decides the
    // exit code.
    bool ok = true;
    // The baseline: the client routines alone, the same bytes under ids of the same length.
    auto clientAlone = [&](int run) {
        double cpu = bench::cpuMs();
        QElapsedTimer t;
        t.start();
        // The id is X, the run and the index padded to 14 digits: run 2, file 7 gives
        // X200000000000007. The run digit keeps ids of different runs apart, and the export loop
        // must build the same ids to find these files.
        for (int i = 0; i < kFiles && ok; ++i)
            ok = FileServerSave(client, files.at(i), QStringLiteral("X%1%2").arg(run).arg(i, 14, 10, QLatin1Char('0')));
        plainAdd.add(msSince(t), cpu);
        // The folder is made between the two clocks, so it counts in neither figure.
        const QString into = dir.filePath(QStringLiteral("plain%1").arg(run));
        QDir().mkpath(into);
        cpu = bench::cpuMs();
        t.restart();
        for (int i = 0; i < kFiles && ok; ++i)
            ok = FileServerReceive(client, QDir(into).filePath(QStringLiteral("%1.pdf").arg(i)),
                                   QStringLiteral("X%1%2").arg(run).arg(i, 14, 10, QLatin1Char('0')));
        plainExport.add(msSince(t), cpu);
    };
    // The list of the run's own archive record.
    auto throughTheList = [&](int run) {
        TZQQuery archives;
        archives.setObjectName(QStringLiteral("Query"));
        archives.setDatabaseName(DossaroSQLDataBase);
        archives.sql().setText(QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R%1'").arg(run));
        archives.open();
        TZQThread progress;
        TSelectAttachmentListForm *list = CreateAttachmentList(TAttachmentKind::MasterFile);
        // The list holds plain pointers to archives, progress and client. The first two are locals
        // of this run, so the list must be freed before they go out of scope.
        list->OwnerDataSet = &archives;
        list->Query->QyMaster = &archives;
        list->Rights[0] = 1;
        list->FileServerClient = &client;
        list->ProgressThread = &progress;
        list->show();
        // Events left over from showing the window are handled now, so they are not charged to
        // BatchAdd.
        QCoreApplication::processEvents();

        // The answers must be in place before the batch command asks its questions.
        answers.option = 1;
        answers.files = files;
        double cpu = bench::cpuMs();
        QElapsedTimer t;
        t.start();
        list->BatchAdd();
        listAdd.add(msSince(t), cpu);
        rows = list->Query->recordCount();

        answers.option = 2;
        answers.folder = dir.filePath(QStringLiteral("out%1").arg(run));
        QDir().mkpath(answers.folder);
        cpu = bench::cpuMs();
        t.restart();
        list->BatchExport();
        listExport.add(msSince(t), cpu);
        // The folder is new for each run, so its file count is this run's export alone.
        written = int(QDir(answers.folder).entryList(QDir::Files).size());
        list->free();
        archives.close();
        // A run passes only if the grid and the folder both hold kFiles entries and nothing failed
        // before it.
        ok = ok && rows == kFiles && written == kFiles;
    };
    for (int run = 1; run <= runs && ok; ++run) {
        // The client goes first in runs 1 and 3, the list in run 2.
        if (run % 2 == 1) { clientAlone(run); throughTheList(run); }
        else { throughTheList(run); clientAlone(run); }
    }

    auto line = [](const char *what, const Timing &mine, const Timing &plain) {
        // Wall and processor medians are taken separately, so the two figures on a line may stem
        // from different runs.
        const double m = bench::median(mine.ms), p = bench::median(plain.ms);
        std::printf("  %-14s list %9.1f ms (cpu %.0f ms)   client alone %9.1f ms (cpu %.0f ms)   ratio %5.2f\n", what, m,
                    bench::median(mine.cpu), p, bench::median(plain.cpu), p > 0 ? m / p : 0.0);
    };
    std::printf("  medians of %d runs\n", runs);
    line("batch add", listAdd, plainAdd);
    line("batch export", listExport, plainExport);
    std::printf("  rows added %d, files exported %d (last run)%s\n", rows, written, ok ? "" : "   FAILED");
    bench::printLoad("at the end");
    std::printf("ratio documents_batch_add_vs_client %.2f\n", bench::median(listAdd.ms) / bench::median(plainAdd.ms));
    std::printf("ratio documents_batch_export_vs_client %.2f\n",
                bench::median(listExport.ms) / bench::median(plainExport.ms));
    service.stop();
    // answers is a local of main, so the global pointer to it is cleared before it disappears.
    ui::setInteraction(nullptr);
    d.close();
    return ok ? 0 : 1;
}
