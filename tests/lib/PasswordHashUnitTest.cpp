// Stored passwords: salted and slow, and only the right password matches.
#include "lib/PasswordHashUnit.h"

#include <gtest/gtest.h>

TEST(PasswordHash, MatchesOnlyTheRightPasswordAndSaltsEveryHash)
{
    const QString a = HashPassword(QStringLiteral("密码 1"));
    const QString b = HashPassword(QStringLiteral("密码 1"));
    EXPECT_NE(a, b);                                   // a fresh salt each time
    EXPECT_LE(a.toUtf8().size(), 128);                 // fits SYS_USER_TABLE.USE_PASSWORD
    EXPECT_FALSE(a.contains(QStringLiteral("密码")));
    EXPECT_TRUE(CheckPassword(QStringLiteral("密码 1"), a));
    EXPECT_TRUE(CheckPassword(QStringLiteral("密码 1"), b));
    struct Case { QString password, stored; } refused[] = {
        {QStringLiteral("密码 2"), a},
        {QStringLiteral("密码 1 "), a},
        {QString(), a},
        {QStringLiteral("密码 1"), QStringLiteral("密码 1")},              // a clear text is no hash
        {QStringLiteral("x"), QString()},
        {QStringLiteral("x"), QStringLiteral("PBKDF2-SHA256$0$AAAA$AAAA")},
        {QStringLiteral("x"), QStringLiteral("PBKDF2-SHA256$abc$AAAA$AAAA")},
    };
    for (const Case &c : refused)
        EXPECT_FALSE(CheckPassword(c.password, c.stored)) << c.password.toStdString() << " / " << c.stored.toStdString();
    EXPECT_TRUE(CheckPassword(QString(), HashPassword(QString())));
}
