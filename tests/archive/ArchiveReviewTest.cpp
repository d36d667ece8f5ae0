// Review of archive records: from the window and from the record dialog through the status
// dialog, refused when another workstation changed the status meanwhile; the batch review on the
// list's own condition, whatever quotes, letter case or SQL words its find values hold.
#include "ArchiveWindowFixture.h"

#include "archive/EditArchivesFormUnit.h"
#include "archive/ReviewStatusUnit.h"

#include <QComboBox>

using namespace archivetest;
using testsupport::Responder;

namespace {

// The status dialog answered: the proposed status checked, then OK with the given status (or
// closed when it is empty).
void answerStatus(Responder &r, const QString &proposed, const QString &choose)
{
    r.form([proposed, choose](QDialog *d) {
        EXPECT_EQ(QString::fromLatin1(d->metaObject()->className()), QStringLiteral("TSetStatusForm"));
        auto *combo = d->findChild<QComboBox *>(QStringLiteral("ZQComboBox1"));
        EXPECT_NE(combo, nullptr);
        if (!combo)
            return int(ui::mrCancel);
        EXPECT_EQ(combo->currentText(), proposed);
        if (choose.isEmpty())
            return int(ui::mrCancel);
        combo->setCurrentIndex(combo->findText(choose));
        d->findChild<ui::Button *>(QStringLiteral("Button_ok"))->performClick();
        return static_cast<ui::Form *>(d)->modalResult();
    });
}

class ArchiveReview : public ArchiveWindowTest {
protected:
    void openOn(const QString &typeId, const QList<FindCondition> &find = {})
    {
        Responder responder;
        if (find.isEmpty())
            answerFindAll(responder);
        else
            answerFind(responder, find);
        answerChoice(responder, 1);
        open(responder);
        if (typeId != "G001")
            select(typeId);
    }
    QString stored(const QString &column, const QString &record)
    {
        return database->value("SELECT " + column + " FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = :R",
                               {{"R", record}})
            .toString();
    }
};

TEST_P(ArchiveReview, FromTheWindowAndFromTheDialog)
{
    ASSERT_TRUE(ReviewStatusChoiceAvailable());
    database->addArchive("R1", "001", "A-1", "甲", "未审核", {{"EDIT_NAME", "李四"}});
    openOn("001");
    ASSERT_TRUE(locate("A-1"));
    ASSERT_TRUE(window->button_check->isEnabled());
    Responder responder;
    answerStatus(responder, "已审核", "已审核");
    window->button_check->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(stored("STATUS", "R1"), QStringLiteral("已审核"));
    EXPECT_EQ(stored("VERIFY_NAME", "R1"), QStringLiteral("王建国"));
    EXPECT_FALSE(stored("VERIFY_DATE", "R1").isEmpty());
    EXPECT_EQ(stored("EDIT_NAME", "R1"), QStringLiteral("李四"));   // no edit stamps

    // Back to "未审核" from the record dialog (F3); the status strip follows.
    responder.form([&](QDialog *d) {
        auto *dialog = static_cast<TEditArchivesForm *>(d);
        EXPECT_EQ(dialog->Panel3->caption(), QStringLiteral("已审核"));
        EXPECT_TRUE(dialog->button_Ok->isEnabled());
        int key = Qt::Key_F3;
        dialog->FormKeyDown(dialog, key, {});
        EXPECT_EQ(dialog->Panel3->caption(), QStringLiteral("未审核"));
        return int(ui::mrCancel);
    });
    answerStatus(responder, "未审核", "未审核");
    window->DBGrid1DblClick(window->DBGrid1);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(stored("STATUS", "R1"), QStringLiteral("未审核"));

    // The same status again writes nothing; a closed dialog writes nothing.
    database->exec("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET VERIFY_NAME = 'x' WHERE ARCHIVE_RECORD_ID = 'R1'");
    answerStatus(responder, "已审核", "未审核");
    window->button_check->performClick();
    answerStatus(responder, "已审核", "");
    window->button_check->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(stored("VERIFY_NAME", "R1"), QStringLiteral("x"));

    // Reviewed meanwhile by another workstation: refused with the status it found.
    database->otherExec("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '已审核' WHERE ARCHIVE_RECORD_ID = 'R1'");
    answerStatus(responder, "已审核", "已审核");
    responder.message(ui::mrOk, QStringLiteral("该档案的状态已经被其他用户审核成 已审核，请重新打开窗口刷新数据后再审核"));
    window->button_check->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(stored("VERIFY_NAME", "R1"), QStringLiteral("x"));
}

// In the record dialog, choosing the status the record already has changes nothing: its
// review stamps stay those of the earlier review (or none), as in the window.
TEST_P(ArchiveReview, TheDialogsReviewWithTheRecordsOwnStatusChangesNothing)
{
    database->addArchive("R1", "001", "A-1", "甲", "已审核",
                         {{"VERIFY_NAME", "赵敏"}, {"VERIFY_DATE", "2023-07-08"}, {"EDIT_NAME", "李四"}});
    database->addArchive("R2", "001", "A-2", "乙", "未审核", {{"EDIT_NAME", "李四"}});
    openOn("001");
    struct Case {
        const char *number, *record, *status, *proposed, *verifier, *day;
    };
    for (const Case &c : {Case{"A-1", "R1", "已审核", "未审核", "赵敏", "2023-07-08"},
                          Case{"A-2", "R2", "未审核", "已审核", "", ""}}) {
        SCOPED_TRACE(c.number);
        ASSERT_TRUE(locate(c.number));
        Responder responder;
        responder.form([&](QDialog *d) {
            auto *dialog = static_cast<TEditArchivesForm *>(d);
            EXPECT_TRUE(dialog->button_Ok->isEnabled());
            dialog->button_Ok->performClick();
            EXPECT_EQ(dialog->Panel3->caption(), QString::fromUtf8(c.status));
            EXPECT_EQ(dialog->EditDataSet->state(), db::dsBrowse);
            return int(ui::mrCancel);
        });
        answerStatus(responder, QString::fromUtf8(c.proposed), QString::fromUtf8(c.status));
        window->DBGrid1DblClick(window->DBGrid1);
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_EQ(stored("STATUS", c.record), QString::fromUtf8(c.status));
        EXPECT_EQ(stored("VERIFY_NAME", c.record), QString::fromUtf8(c.verifier));
        EXPECT_EQ(stored("VERIFY_DATE", c.record).left(10), QString::fromUtf8(c.day));
        EXPECT_EQ(stored("EDIT_NAME", c.record), QStringLiteral("李四"));
    }
}

TEST_P(ArchiveReview, BatchReviewOnTheListsOwnCondition)
{
    ASSERT_TRUE(ReviewStatusChoiceAvailable());
    database->addArchive("R1", "001001", "A-1", "O'Brien 的报告");
    database->addArchive("R2", "001001", "A-2", "Select * ORDER BY 说明");
    database->addArchive("R3", "001001", "A-3", "会议 10:30 纪要");
    database->addArchive("R4", "001001", "A-4", "其他");                     // not found
    database->addArchive("R5", "002", "B-1", "o'brien 的副本");             // another type
    database->addArchive("R6", "001001", "A-5", "ORDER BY 已审", "已审核");  // already reviewed
    database->exec("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET VERIFY_NAME = '赵敏' WHERE ARCHIVE_RECORD_ID = 'R6'");
    openOn("001001", {{"档案名称", "相似", "o'brien"},
                      {"档案名称", "相似", "order by", true},
                      {"档案名称", "相似", "10:30", true}});
    ASSERT_EQ(listedNumbers(), (QStringList{"A-1", "A-2", "A-3", "A-5"}));
    Responder responder;
    answerChoice(responder, 1);
    answerStatus(responder, "已审核", "已审核");
    window->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
    for (const char *r : {"R1", "R2", "R3"}) {
        EXPECT_EQ(stored("STATUS", r), QStringLiteral("已审核")) << r;
        EXPECT_EQ(stored("VERIFY_NAME", r), QStringLiteral("王建国")) << r;
    }
    EXPECT_EQ(stored("STATUS", "R4"), QStringLiteral("未审核"));
    EXPECT_EQ(stored("STATUS", "R5"), QStringLiteral("未审核"));
    EXPECT_EQ(stored("VERIFY_NAME", "R6"), QStringLiteral("赵敏"));   // had the status already
    // The list was read again and shows the new statuses.
    ASSERT_TRUE(locate("A-2"));
    EXPECT_EQ(window->Query->fieldByName("STATUS").asString(), QStringLiteral("已审核"));

    // Without the review right nothing is asked.
    window->free();
    window = nullptr;
    grant("001", "是", "是", "否");
    openOn("001001");
    answerChoice(responder, 1);
    responder.message(ui::mrOk, QStringLiteral("有审核权限才能审核档案资料"));
    window->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(ArchiveReview, AFailingBatchReviewIsReported)
{
    ASSERT_TRUE(ReviewStatusChoiceAvailable());
    database->addArchive("R1", "001", "A-1", "甲");
    openOn("001");
    database->exec("ALTER TABLE ZQ_ARCHIVE_MASTER_TABLE DROP COLUMN VERIFY_NAME");
    Responder responder;
    answerChoice(responder, 1);
    answerStatus(responder, "已审核", "已审核");
    responder.message(ui::mrOk, QStringLiteral("档案资料批量审核过程发生错误"));
    responder.setLenient(true);   // the list's reopening reports its own failure as well
    window->button_save->performClick();
    EXPECT_EQ(responder.messageTexts().value(0), QStringLiteral("档案资料批量审核过程发生错误"));
    EXPECT_EQ(stored("STATUS", "R1"), QStringLiteral("未审核"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveReview, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
