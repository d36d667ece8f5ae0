#pragma once
// Answers for the condition builder (TZQFindForm) as a user gives them, for Responder::form:
// "全部数据", closed, or one condition typed and confirmed.

#include "lib/FindFormUnit.h"
#include "platform/ui/Form.h"

#include <QDialog>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

inline std::function<int(QDialog *)> closedAnswer()
{
    return [](QDialog *) { return int(ui::mrCancel); };
}

inline std::function<int(QDialog *)> allDataAnswer()
{
    return [](QDialog *d) {
        auto *f = qobject_cast<TZQFindForm *>(d);
        EXPECT_TRUE(f && f->AllDataButton->isVisible());
        if (f)
            f->AllDataButton->performClick();
        return int(ui::mrNone);
    };
}

// Removes the conditions a find of the same kind starts from.
inline void clearFindConditions(TZQFindForm *f)
{
    while (f->ListBox1->count() > 0) {
        f->ListBox1->setCurrentRow(0);
        f->ClearButton->performClick();
    }
}

// One condition on the column of that caption typed into the builder and confirmed.
inline std::function<int(QDialog *)> conditionAnswer(const QString &caption, const QString &relation,
                                                     const QString &value)
{
    return [=](QDialog *d) {
        auto *f = qobject_cast<TZQFindForm *>(d);
        EXPECT_NE(f, nullptr);
        if (!f)
            return int(ui::mrCancel);
        clearFindConditions(f);
        const int field = f->ComboBox1->findText(caption);
        EXPECT_GE(field, 0) << caption.toStdString();
        f->ComboBox1->setCurrentIndex(field);
        f->ComboBox2->setCurrentIndex(f->ComboBox2->findText(relation));
        f->TextEdit->setFocus();
        f->TextEdit->selectAll();
        f->TextEdit->insert(value);   // as an input method delivers it
        f->DownButton->performClick();
        f->SureButton->performClick();
        return int(ui::mrNone);
    };
}

} // namespace testsupport
