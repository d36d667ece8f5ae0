/*
 * Turns a typed password into a self-describing hash text and checks a password against one.
 * HashPassword and CheckPassword share derive, so both sides compute the key in the same way.
 */
#include "lib/PasswordHashUnit.h"

#include "platform/ui/Controls.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {
const QString kScheme = QStringLiteral("PBKDF2-SHA256");
constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kKeyBytes);
}
} // namespace

void SetPasswordBox(ui::Edit *box)
{
    box->setPasswordChar(QLatin1Char('*'));
    box->setMaxLength(PasswordMaxLength);
}

QString HashPassword(const QString &password)
{
    // Left uninitialised because the next call fills all 16 bytes, as four 32-bit numbers.
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          kSaltBytes / int(sizeof(quint32)));
    // The 16 salt bytes become 24 base64 characters and the 32 key bytes 44; with scheme, count
    // and three separators the text is 90 characters long.
    return QStringList{kScheme, QString::number(kIterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derive(password, salt, kIterations).toBase64())}
        .join(QLatin1Char('$'));
}

bool CheckPassword(const QString &password, const QString &storedHash)
{
    const QStringList parts = storedHash.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    // The count comes from the stored text, so hashes made with another kIterations still match
    // after the constant changes.
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // The key length must be exact, as the loop below indexes kKeyBytes bytes of expected.
    if (salt.isEmpty() || expected.size() != kKeyBytes)
        return false;
    const QByteArray actual = derive(password, salt, iterations);
    // Compare every byte so that the time says nothing about where they differ.
    unsigned char diff = 0;
    for (int i = 0; i < kKeyBytes; ++i)
        diff |= static_cast<unsigned char>(actual[i] ^ expected[i]);
    return diff == 0;
}
