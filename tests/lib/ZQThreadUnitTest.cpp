// The progress window: bars, maximum, open and close, the stop button while a step waits, and
// message boxes in front of it.
#include "lib/ZQThreadUnit.h"

#include "lib/ZQFun.h"
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(ZQThread, BarsMaximumAndLifecycle)
{
    TZQThread t;
    EXPECT_FALSE(t.Active());
    EXPECT_FALSE(t.ProgressBar1());   // no window: false
    t.Close();                        // without Open: only the cursor
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(t.Stopped());

    t.Caption = QStringLiteral("正在上传文件");
    t.Kind = crDelete;
    t.setProgressBar1(true);
    t.setProgressBar2(false);
    t.SetMax(40);          // kept for Open
    t.SetPosition(7);      // lost: no window yet
    t.Open();
    ASSERT_TRUE(t.Active());
    TThreadForm *f = t.form();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->caption(), QStringLiteral("正在上传文件"));
    EXPECT_EQ(f->Animate1->kind(), crDelete);
    EXPECT_TRUE(f->Animate1->active());
    EXPECT_TRUE(t.ProgressBar1());
    EXPECT_FALSE(t.ProgressBar2());
    EXPECT_FALSE(t.ProgressBar3());
    EXPECT_EQ(f->ProgressBar1->maximum(), 40);
    EXPECT_EQ(f->ProgressBar1->value(), 0);
    EXPECT_EQ(f->ProgressBar2->maximum(), 0);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

    t.setProgressBar2(true);   // shown at once on the open window
    EXPECT_TRUE(t.ProgressBar2());
    t.SetPosition(12);
    EXPECT_EQ(f->ProgressBar1->value(), 12);
    t.SetMax(5);
    EXPECT_EQ(f->ProgressBar1->maximum(), 5);
    EXPECT_EQ(f->ProgressBar1->value(), 0);

    t.Open();                  // already open: nothing
    EXPECT_EQ(t.form(), f);

    t.Close();
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.form(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(t.ProgressBar2());
}

TEST(ZQThread, WindowHeightFollowsTheStopButton)
{
    TZQThread t;
    t.ShowStopButton = false;
    t.Open();
    TThreadForm *f = t.form();
    ASSERT_NE(f, nullptr);
    const int withoutButton = f->height();
    EXPECT_GT(f->button_close->geometry().bottom(), withoutButton);   // below the visible part
    t.Close();

    t.ShowStopButton = true;
    t.Open();
    f = t.form();
    EXPECT_EQ(f->height() - withoutButton, 194 - 158);
    EXPECT_LE(f->button_close->geometry().bottom(), f->height());
    EXPECT_EQ(f->button_close->text(), QStringLiteral("停止"));
    t.Close();
}

TEST(ZQThread, StopButtonWorksWhileTheOperationRuns)
{
    TZQThread t;
    t.Caption = QStringLiteral("正在删除");
    t.ShowStopButton = true;
    t.setProgressBar1(true);
    t.SetMax(1000);
    t.Open();
    TThreadForm *f = t.form();
    ASSERT_NE(f, nullptr);
    // The user presses "停止" while the loop is between steps; Stopped() handles the click.
    QTimer::singleShot(30, f->button_close, [f] { QTest::mouseClick(f->button_close, Qt::LeftButton); });
    int done = 0;
    for (; done < 1000; ++done) {
        QTest::qWait(5);   // one step of work
        t.SetPosition(done + 1);
        if (t.Stopped())
            break;
    }
    EXPECT_LT(done, 1000);
    EXPECT_TRUE(t.Stopped());   // stays pressed until the window closes
    EXPECT_TRUE(t.Stopped());
    t.Close();
    EXPECT_FALSE(t.Stopped());

    // A new Open starts unpressed.
    t.Open();
    EXPECT_FALSE(t.Stopped());
    t.Close();
}

TEST(ZQThread, FreeingTheComponentFreesAnOpenWindow)
{
    QPointer<TThreadForm> form;
    {
        TZQThread t;
        t.Open();
        form = t.form();
        ASSERT_FALSE(form.isNull());
    }
    EXPECT_TRUE(form.isNull());
}

TEST(ZQThread, FileServerVariantKeepsOneWindow)
{
    TZQThread t(nullptr, TZQThread::Variant::FileServer);
    TThreadForm *f = t.form();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->isVisible());
    t.setProgressBar1(true);   // the setters act on the window at once
    EXPECT_TRUE(f->ProgressBar1->isVisibleTo(f));
    t.SetMax(10);
    t.Caption = QStringLiteral("文件传输");
    t.ShowStopButton = true;
    // Opening processes no pending messages in this variant.
    bool delivered = false;
    QTimer::singleShot(0, [&] { delivered = true; });
    t.Open();
    EXPECT_FALSE(delivered);
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->caption(), QStringLiteral("文件传输"));
    EXPECT_EQ(f->ProgressBar1->maximum(), 10);
    f->button_close->click();
    EXPECT_TRUE(t.Stopped());
    t.Close();
    EXPECT_EQ(t.form(), f);     // hidden, not freed
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    t.Open();
    EXPECT_EQ(t.form(), f);
    EXPECT_FALSE(t.Stopped());  // showing again clears the stop flag
    t.Close();
}

// A message box shown while the progress window (which stays on top) is open comes in front of
// it, never behind; with no such window it is an ordinary box.
TEST(ZQThread, AMessageBoxComesInFrontOfTheProgressWindow)
{
    auto boxStaysOnTop = [] {
        bool onTop = false, seen = false;
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    seen = true;
                    onTop = box->windowFlags() & Qt::WindowStaysOnTopHint;
                    box->buttons().value(0)->click();
                }
        });
        MessageWarnTo(nullptr, QStringLiteral("不能连接文件服务器,请检查服务器上文件管理服务器是否启动"));
        EXPECT_TRUE(seen);
        return onTop;
    };
    TZQThread progress;
    progress.Caption = QStringLiteral("正在删除数据.....");
    progress.Kind = crDelete;
    progress.Open();
    ASSERT_TRUE(progress.form()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(boxStaysOnTop());
    progress.Close();
    EXPECT_FALSE(boxStaysOnTop());
}
