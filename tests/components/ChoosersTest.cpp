// The option choosers and the sort-order chooser of the function library, answered in the
// component layer's option dialogs that they reach through the registered factory.
#include "components/ComponentServicesUnit.h"
#include "components/SelectItemFormUnit.h"
#include "components/SelectItemQueryFormUnit.h"
#include "lib/ChooseUnit.h"
#include "platform/ui/Controls.h"
#include "tests/support/Responder.h"

#include <QLayout>
#include <QRadioButton>
#include <gtest/gtest.h>

using testsupport::Responder;

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The form's result as its own buttons set it.
constexpr int ByForm = ui::mrNone;

} // namespace

TEST(Choosers, OptionDialogs)
{
    Responder r;
    QStringList items;
    int preselected = -2;
    auto look = [&](int result) {
        return [&, result](QDialog *d) {
            auto *f = qobject_cast<TSelectItemForm *>(d);
            items = f->RadioGroup->items();
            preselected = f->RadioGroup->itemIndex();
            if (result == ui::mrOk)
                f->Button1->click();
            return result == ui::mrOk ? ByForm : result;
        };
    };
    r.form(look(ui::mrOk));
    EXPECT_EQ(ChooseOption2(2, "按明细查找", "按档案资料查找", "操作选择"), 2);
    EXPECT_EQ(items, (QStringList{"按明细查找", "按档案资料查找"}));
    EXPECT_EQ(r.shown().last().caption, QStringLiteral("操作选择"));

    // Index 0 preselects nothing; the dialog selects the first option when it shows.
    r.form(look(ui::mrOk));
    EXPECT_EQ(ChooseOption3(0, "a", "b", "c", "t"), 1);
    EXPECT_EQ(preselected, 0);

    r.form(look(ui::mrOk));
    EXPECT_EQ(ChooseOption4("a", "b", "c", "d", "t"), 1);
    EXPECT_EQ(items.size(), 4);

    // The query dialogs have a close button: 0.
    r.form([](QDialog *d) {
        auto *f = qobject_cast<TSelectItemQueryForm *>(d);
        EXPECT_NE(f, nullptr);
        f->Button2->click();
        return ByForm;
    });
    EXPECT_EQ(ChooseQueryOption2("a", "b", "t"), 0);
    r.form([](QDialog *d) {
        auto *f = qobject_cast<TSelectItemQueryForm *>(d);
        f->RadioGroup->setItemIndex(2);
        f->Button1->click();
        return ByForm;
    });
    EXPECT_EQ(ChooseQueryOption3("a", "b", "c", "t"), 3);
    r.form(look(ui::mrOk));
    EXPECT_EQ(ChooseQueryOption2Preset(1, "a", "b", "t"), 2);
    r.form(look(ui::mrOk));
    EXPECT_EQ(ChooseQueryOption2Preset(5, "a", "b", "t"), 1);   // a preset that fails is ignored
    EXPECT_TRUE(r.allAnswered());
}

TEST(Choosers, OrderBy)
{
    QStringList captions, columns;
    for (int i = 1; i <= 15; ++i) {
        captions << QStringLiteral("列%1").arg(i);
        columns << QStringLiteral("COL%1").arg(i);
    }
    Responder r;
    int offered = 0;
    r.form([&](QDialog *d) {
        auto *f = qobject_cast<TSelectItemForm *>(d);
        offered = f->RadioGroup->items().size();
        EXPECT_EQ(f->RadioGroup->items().first(), QStringLiteral("按列1排序"));
        // The long list's heights, grown where the options need more room in this font: every
        // option as tall as it needs, none over the next, the button below them all.
        EXPECT_GE(f->RadioGroup->height(), 166);
        EXPECT_GE(f->height(), 252);
        EXPECT_EQ(f->height() - f->RadioGroup->height(), 252 - 166);
        EXPECT_EQ(f->Button1->y() + f->Button1->height() + 8, f->height());
        f->RadioGroup->layout()->activate();
        for (int i = 0; i < 12; ++i) {
            const QRadioButton *b = f->RadioGroup->button(i);
            EXPECT_GE(b->height(), b->minimumSizeHint().height()) << i;
            if (i > 0) {
                EXPECT_GT(b->y(), f->RadioGroup->button(i - 1)->geometry().bottom()) << i;
            }
        }
        EXPECT_GT(f->Button1->y(), f->RadioGroup->geometry().bottom());
        f->RadioGroup->setItemIndex(11);
        f->Button1->click();
        return ByForm;
    });
    EXPECT_EQ(ChooseOrderBy(captions, columns, "A", "排序选择"), " ORDER BY A.COL12");
    EXPECT_EQ(offered, 12);

    r.form([](QDialog *d) {
        qobject_cast<TSelectItemForm *>(d)->Button1->click();   // the first, selected on show
        return ByForm;
    });
    EXPECT_EQ(ChooseOrderBy(captions.mid(0, 3), columns.mid(0, 3), "", "t"), " ORDER BY COL1");
    r.form([](QDialog *) { return ui::mrCancel; });
    EXPECT_EQ(ChooseOrderBy(captions, columns, "A", "t"), QString());
}

// The dialogs of the choosers are the component layer's: no border icons, the close button only
// on the query kind.
TEST(Choosers, TheDialogsAreTheComponentOptionDialogs)
{
    Responder r;
    r.form([](QDialog *d) {
        EXPECT_NE(qobject_cast<TSelectItemForm *>(d), nullptr);
        EXPECT_EQ(qobject_cast<TSelectItemQueryForm *>(d), nullptr);
        EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(d->width(), 396);
        return int(ui::mrCancel);
    });
    EXPECT_EQ(ChooseOption2(1, "a", "b", "t"), 0);
    r.form([](QDialog *d) {
        auto *f = qobject_cast<TSelectItemQueryForm *>(d);
        EXPECT_NE(f, nullptr);
        EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
        return int(ui::mrCancel);
    });
    EXPECT_EQ(ChooseQueryOption2("a", "b", "t"), 0);
    EXPECT_TRUE(r.allAnswered());
}

// A taller chooser moves its buttons to the bottom, the close button too.
TEST(Choosers, TallerDialogsKeepTheirButtonsAtTheBottom)
{
    TOptionChooserForm chooser(TOptionChooserKind::WithClose);
    chooser.SetHeights(252, 166);
    auto *f = qobject_cast<TSelectItemQueryForm *>(chooser.ChooserDialog());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->RadioGroup->height(), 166);   // no options yet: the heights as given
    EXPECT_EQ(f->Button1->y(), 252 - 36);
    EXPECT_EQ(f->Button2->y(), 252 - 36);
}
