// The services the component layer registers for the layers below: edit kinds for the
// input-method setting, and the lending-status and picture dialogs of the category conditions.
#include "components/ComponentServicesUnit.h"
#include "components/FindStatusFormUnit.h"
#include "components/ShowPictureFormUnit.h"
#include "components/ZQEditUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/FindSimpleFormUnit.h"
#include "lib/ZQRegUnit.h"
#include "platform/ui/Component.h"
#include "platform/ui/Form.h"
#include "platform/ui/Services.h"
#include "tests/support/Responder.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::Responder;

namespace {

TEST(ComponentServices, InputMethodGoesOnlyToTextEditsAndTheFindDialogs)
{
    // Registration installs the reader that tells SetControlsImeName the kind of an edit. Without
    // a reader every edit counts as a text edit, and the number, date and time rows below would
    // get the name too.
    RegisterComponentServices();
    ui::Form form;
    struct Case {
        TEditTypes type;
        int tag;
        bool getsName;
    };
    // The first row alone qualifies, a string edit with tag 0. The last row is a string edit as
    // well, but tag 100 exempts it, so kind and tag both have to be right.
    const Case cases[] = {{etString, 0, true}, {etInteger, 0, false}, {etFloat, 0, false},
                          {etDate, 0, false}, {etTime, 0, false}, {etString, 100, false}};
    QList<TZQEdit *> edits;
    for (const Case &c : cases) {
        auto *e = new TZQEdit(&form);
        e->EditType = c.type;
        ui::setTag(e, c.tag);
        // Cleared first, so that an empty name after the call means the edit was passed over.
        ui::setImeName(e, QString());
        edits << e;
    }
    auto *find = new TFindFormDialog(&form);
    ui::setOwner(find, &form);
    auto *simple = new TFindSimpleFormDialog(&form);
    ui::setOwner(simple, &form);

    SetControlsImeName(&form, QStringLiteral("拼音"));
    for (int i = 0; i < edits.size(); ++i)
        EXPECT_EQ(ui::imeName(edits[i]), cases[i].getsName ? QStringLiteral("拼音") : QString())
            << "edit type " << int(cases[i].type) << " tag " << cases[i].tag;
    // The find dialogs keep the name in their own ImeName member, not under ui::imeName, so they
    // are checked apart from the edits.
    EXPECT_EQ(find->ImeName, QStringLiteral("拼音"));
    EXPECT_EQ(simple->ImeName, QStringLiteral("拼音"));
}

TEST(ComponentServices, LendStatusReachesTheStatusDialog)
{
    RegisterComponentServices();
    struct Case {
        int item;
        const char *status;
        const char *condition;
    };
    // The chosen item decides both outputs: item 0 asks for a filled RETURN_DATE, item 1 for a
    // null one. The prefix A in the conditions is the third argument of SelectLendStatus.
    for (const Case &c : {Case{0, "已归还", " (NOT(A.RETURN_DATE IS NULL))@"},
                          Case{1, "未归还", " (A.RETURN_DATE IS NULL)@"}}) {
        Responder responder;
        responder.form([&](QDialog *d) {
            auto *f = dynamic_cast<TFindStatusForm *>(d);
            EXPECT_NE(f, nullptr) << d->metaObject()->className();
            // EXPECT_NE records a failure but does not leave the lambda, so this guard keeps a
            // wrong dialog from being dereferenced.
            if (!f)
                return int(ui::mrCancel);
            f->ZQComboBox1->setItemIndex(c.item);
            // The handler is called directly and sets the form's modal result, which is then
            // handed on as the answer.
            f->Button1Click(f->Button1);
            return f->modalResult();
        });
        QString status, condition;
        EXPECT_TRUE(SelectLendStatus(status, condition, QStringLiteral("A")));
        EXPECT_EQ(status, QString::fromUtf8(c.status));
        EXPECT_EQ(condition, QString::fromUtf8(c.condition));
        EXPECT_TRUE(responder.allAnswered());
    }
    // Closing the dialog leaves the outputs alone.
    Responder responder;
    // The outputs start as x and y, so the joined "xy" shows that cancelling changed neither.
    responder.form([](QDialog *) { return int(ui::mrCancel); });
    QString status = QStringLiteral("x"), condition = QStringLiteral("y");
    EXPECT_FALSE(SelectLendStatus(status, condition, QStringLiteral("A")));
    EXPECT_EQ(status + condition, QStringLiteral("xy"));
}

TEST(ComponentServices, PicturesReachThePictureWindow)
{
    RegisterComponentServices();
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("p.tmp"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The format is named because Qt would otherwise take it from the suffix, and .tmp names none.
    ASSERT_TRUE(image.save(bmp, "BMP"));
    {
        Responder responder;
        QSize shown;
        responder.form([&](QDialog *d) {
            auto *f = dynamic_cast<TShowPictureForm *>(d);
            EXPECT_NE(f, nullptr) << d->metaObject()->className();
            EXPECT_EQ(d->windowTitle(), QStringLiteral("图片显示窗口"));
            // With the wrong dialog, shown stays an invalid size, and the 40 by 30 comparison
            // fails as well.
            if (f)
                shown = f->Image1->picture().size();
            return int(ui::mrOk);
        });
        ShowPictureFile(QStringLiteral("图片显示窗口"), bmp, QStringLiteral("scan.BMP"));
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_EQ(shown, QSize(40, 30));
    }
    // A file that is no picture: the window's own box, then the caller's; no window shown.
    const QString junk = dir.filePath(QStringLiteral("junk.tmp"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    // Closing flushes the buffered text, so the loader finds the junk bytes on disk.
    f.close();
    Responder responder;
    // Both messages are queued before the call, because ShowPictureFile raises them while it runs.
    responder.message(ui::mrOk, QStringLiteral("图形文件装载过程发生错误"))
        .message(ui::mrOk, QStringLiteral("图片文件打开错误"));
    ShowPictureFile(QStringLiteral("图片显示窗口"), junk, QStringLiteral("scan.BMP"));
    EXPECT_TRUE(responder.allAnswered());
}

} // namespace
