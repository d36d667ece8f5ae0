// The input-method name that the base forms put on a window's controls: by class, by the edit
// kind that the component layer tells, and never on a control with Tag 100.
#include "components/ComponentServicesUnit.h"
#include "components/ZQEditUnit.h"
#include "lib/ZQRegUnit.h"
#include "platform/ui/Component.h"
#include "platform/ui/Form.h"
#include "platform/ui/Services.h"

#include <QLineEdit>
#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

TEST(ImeNames, ByClassEditTypeAndTag)
{
    ui::Form form;
    auto *text = new TZQEdit(&form);
    auto *number = new TZQEdit(&form);
    auto *kept = new TZQEdit(&form);
    auto *list = new TZQListBox(&form);
    auto *plain = new QLineEdit(&form);
    ui::setOwner(plain, &form);
    number->EditType = etInteger;
    ui::setTag(kept, 100);
    ui::setImeName(kept, "own");
    SetEditTypeReader([](const QObject *o) {
        auto *f = dynamic_cast<const TZQEditFamily *>(o);
        return f ? int(f->EditType) : 0;
    });
    SetControlsImeName(&form, QStringLiteral("中文 - 拼音"));
    EXPECT_EQ(ui::imeName(text), QStringLiteral("中文 - 拼音"));
    EXPECT_EQ(ui::imeName(number), QString());
    EXPECT_EQ(ui::imeName(kept), "own");
    EXPECT_EQ(ui::imeName(list), QStringLiteral("中文 - 拼音"));
    EXPECT_EQ(ui::imeName(plain), QString());

    // Without a reader every edit counts as a text edit.
    SetEditTypeReader({});
    SetControlsImeName(&form, "x");
    EXPECT_EQ(ui::imeName(number), "x");

    SetFormImeName(&form, "all");
    EXPECT_EQ(ui::imeName(kept), "all");
    EXPECT_EQ(ui::imeName(list), "all");
    EXPECT_EQ(ui::imeName(plain), QString());

    RegisterComponentServices();   // the reader back for whatever runs next
}
