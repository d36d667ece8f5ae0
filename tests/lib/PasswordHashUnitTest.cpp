// Stored passwords: salted and slow, and only the right password matches.
#include "lib/PasswordHashUnit.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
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

// The iteration count of a stored hash is read from the stored text: one outside 1..10000000 is
// refused before any work (a damaged or planted row must not cost unbounded time), even when
// the salt and the key are well formed.
TEST(PasswordHash, IterationsOutsideTheBoundsAreRefused)
{
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    auto stored = [&](const QString &iterations, int derivedWith) {
        const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                                                  QByteArrayLiteral("pw"), salt, derivedWith, 32);
        return QStringLiteral("PBKDF2-SHA256$%1$%2$%3")
            .arg(iterations, QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
    };
    EXPECT_TRUE(CheckPassword(QStringLiteral("pw"), stored(QStringLiteral("1"), 1)));   // the lowest count
    EXPECT_TRUE(CheckPassword(QStringLiteral("pw"), stored(QStringLiteral("2"), 2)));
    for (const QString &iterations : {QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("10000001"),
                                      QStringLiteral("2147483647")})
        EXPECT_FALSE(CheckPassword(QStringLiteral("pw"), stored(iterations, 1))) << iterations.toStdString();
}
