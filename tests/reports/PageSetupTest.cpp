// The page set-up dialogs: the margin dialog on a template file (what it shows, what OK, Setup
// and Cancel leave behind) and the custom paper dialog's checks.

#include "ReportFixtures.h"

#include "components/ZQEditUnit.h"
#include "platform/print/Printer.h"
#include "platform/ui/Controls.h"
#include "reports/MarginFormUnit.h"
#include "reports/SetPrintPaperFormUnit.h"
#include "tests/support/Responder.h"

#include <QApplication>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace reporttest;

namespace {

// The directory is declared before the path because the path is built from it, and members are
// initialised in that order. Directory and file go away with the object.
struct TemplateFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("档案资料报表.Rep"));
    TemplateFile()
    {
        TReportControl rc;
        rc.BuildNewTable(2, 2);
        // Left, top, right and bottom all differ, so two swapped edges would show up in the
        // comparisons.
        rc.SetMargins(25, 18, 12, 16);
        rc.PaperSize = 9;
        rc.PaperOrientation = 1;
        rc.SaveTemplateFile(path);
    }
    QByteArray bytes() const
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

// The printer is one object shared by the whole process. The destructor puts the default settings
// back and applies them, also when an ASSERT leaves the test early, so a confirmed Setup does not
// reach later tests.
struct PrinterReset {
    ~PrinterReset()
    {
        print::Printer::instance().devMode() = print::DevMode();
        print::Printer::instance().applyDevMode();
    }
};

} // namespace

TEST(PageSetup, MarginDialogOnATemplateFile)
{
    PrinterReset reset;
    TemplateFile file;
    // After Setup the two ways out differ: Cancel gives false, while the close box gives true
    // although the file was not written. The result thus tells the caller whether to reload, not
    // whether the template changed.
    struct Case {
        const char *name;
        std::function<void(TMarginForm &)> act;
        bool result;
        bool rewritten;
    } cases[] = {
        {"OK without changes still rewrites", [](TMarginForm &f) { f.OkButton->performClick(); }, true, true},
        {"cancel", [](TMarginForm &f) { f.CancelButton->performClick(); }, false, false},
        {"Setup confirmed, then cancel",
         [](TMarginForm &f) {
             f.SetupButton->performClick();
             f.CancelButton->performClick();
         },
         false, false},
        {"Setup confirmed, then the close box: a reload without a change",
         [](TMarginForm &f) {
             f.SetupButton->performClick();
             f.close();
         },
         true, false},
    };
    for (const Case &c : cases) {
        testsupport::Responder responder;
        const QByteArray before = file.bytes();
        // The file is rewritten only by OK: mark it to see that.
        TMarginForm *form = CreateMarginForm(nullptr, file.path);
        EXPECT_EQ(QList<int>({form->LeftEdit->value(), form->TopEdit->value(), form->RightEdit->value(),
                              form->BottomEdit->value()}),
                  QList<int>({25, 18, 12, 16}))
            << c.name;
        // This has to come after the dialog was created, since creating it reads the margins from
        // the file.
        QFile::remove(file.path);
        QFile(file.path).open(QIODevice::WriteOnly);   // empty: a rewrite fills it again
        // The case name decides whether a printer dialog answer is queued, so a case that presses
        // Setup must keep a name beginning with that word.
        if (QByteArrayView(c.name).startsWith("Setup"))
            responder.printer(true);
        c.act(*form);
        EXPECT_EQ(form->ResultFlag(), c.result) << c.name;
        EXPECT_EQ(!file.bytes().isEmpty(), c.rewritten) << c.name;
        form->free();
        // The next case loads the same file and expects 25, 18, 12 and 16 again, so the original
        // bytes go back whatever this case left.
        QFile f(file.path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(before);
    }
}

TEST(PageSetup, MarginDialogWritesNewMargins)
{
    PrinterReset reset;
    TemplateFile file;
    TMarginForm *form = CreateMarginForm(nullptr, file.path);
    // Two margins change and two do not: the saved file must hold 30 and 10 beside the old 12 and
    // 16.
    form->LeftEdit->setValue(30);
    form->TopEdit->setValue(10);
    form->OkButton->performClick();
    form->free();
    TReportControl rc;
    ASSERT_TRUE(rc.LoadTemplateFile(file.path));
    int l, t, r, b;
    rc.GetMargins(l, t, r, b);
    EXPECT_EQ(QList<int>({l, t, r, b}), QList<int>({30, 10, 12, 16}));
    // 30 becomes 108 pixels and 10 becomes 35, which is 3.6 and 3.5 for each unit. One factor with
    // one way of rounding cannot give both, so the two directions must not be merged.
    EXPECT_EQ(rc.LeftMarginPx(), 108);
    EXPECT_EQ(rc.TopMarginPx(), 35);
    EXPECT_EQ(rc.PaperSize, 9);
}

TEST(PageSetup, MarginDialogOnAMissingFileFails)
{
    // The failure comes out of the creating call itself, so the caller gets no form that it would
    // have to free.
    EXPECT_THROW(CreateMarginForm(nullptr, QStringLiteral("/no/such/file.Rep")), core::Error);
}

TEST(PageSetup, CustomPaperDialog)
{
    struct Case {
        const char *name;
        QString width, height;
        QString message;
        bool ok;
        bool focusOnHeight;
    } cases[] = {
        {"both filled", QStringLiteral("210"), QStringLiteral("297"), QString(), true, false},
        {"no width", QStringLiteral("  "), QStringLiteral("297"), QStringLiteral("必须输入纸张宽度"), false, false},
        {"no height", QStringLiteral("210"), QString(), QStringLiteral("必须输入纸张高度"), false, true},
    };
    for (const Case &c : cases) {
        testsupport::Responder responder;
        TSetPrintPaperForm form;
        form.show();
        QApplication::processEvents();
        form.WidthEdit->setText(c.width);
        form.HeightEdit->setText(c.height);
        int result = -1;
        // This callback runs inside showModal(). A refused OK leaves the result at mrNone and the
        // dialog open, so the callback must then press Close; otherwise showModal() would not
        // return. The focus is checked before that, while the dialog is still waiting for input.
        responder.form([&](QDialog *d) {
            auto *f = static_cast<TSetPrintPaperForm *>(d);
            f->OkButton->performClick();
            result = f->modalResult();
            if (result == ui::mrNone) {
                EXPECT_EQ(QApplication::focusWidget() == f->HeightEdit, c.focusOnHeight) << c.name;
                f->CloseButton->performClick();
            }
            return f->modalResult();
        });
        // The answer is queued before showModal() because the message box opens inside that call.
        // A width of two blanks counts as missing, just like an empty text.
        if (!c.message.isEmpty())
            responder.message(ui::mrOk, c.message);
        const int r = form.showModal();
        EXPECT_EQ(r, c.ok ? ui::mrOk : ui::mrCancel) << c.name;
        // This also fails when an expected message never appeared, as its answer is then left
        // over.
        EXPECT_TRUE(responder.allAnswered()) << c.name;
    }
    // Whole numbers of at most seven digits.
    TSetPrintPaperForm form;
    EXPECT_EQ(form.WidthEdit->maxLength(), 7);
    EXPECT_EQ(form.WidthEdit->EditType, etInteger);
}
