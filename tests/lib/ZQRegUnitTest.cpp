// Machine settings, the scrambled login pairs and the backup folder.
#include "lib/ZQRegUnit.h"
#include "platform/settings/MachineSettings.h"
#include "platform/text/Gbk.h"
#include "tests/support/Responder.h"
#include "tests/support/TempFolders.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::Responder;
using testsupport::TempSettingsFolder;

namespace {

// Tests the settings functions at two levels: through the library calls, and through raw reads and
// writes of the same key that plant or inspect exact bytes. A scrambled pair consists of a digit
// text, whose first digit is the shift, and the GBK bytes of the clear text moved up by that
// shift. Tests that touch settings create a TempSettingsFolder first and keep it alive to the end.
// Dialog replies are queued on a Responder before the call that opens the dialogs.
void writeRaw(const QString &name, const QByteArray &bytes)
{
    settings::RegistryKey key;
    ASSERT_TRUE(key.open(ZQRegistryKey));
    ASSERT_TRUE(key.writeBytes(name, bytes));
}

// EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
// returns one.
QByteArray readRaw(const QString &name)
{
    settings::RegistryKey key;
    EXPECT_TRUE(key.open(ZQRegistryKey));
    return key.readBytes(name);
}

} // namespace

TEST(RegValues, ReadWriteAndIntegers)
{
    TempSettingsFolder folder;
    EXPECT_EQ(ReadRegValue("DossaroServerName"), QString());
    WriteRegValue("DossaroServerName", "db-host\\SQL2000");
    EXPECT_EQ(ReadRegValue("DossaroServerName"), "db-host\\SQL2000");
    WriteRegValue("ZQArchivesImes", QStringLiteral("中文 - 拼音"));
    EXPECT_EQ(ReadRegValue("ZQArchivesImes"), QStringLiteral("中文 - 拼音"));

    struct Case { const char *stored; const char *expected; };
    // The integer is returned as text, and only if the whole stored text is an integer: "12ab" and
    // "1.5" give empty text, not 12 or 1.
    const Case cases[] = {{"12ab", ""}, {"-16777201", "-16777201"}, {"42", "42"}, {"", ""}, {"1.5", ""}};
    for (const Case &c : cases) {
        WriteRegValue("ZQArchivesColor", c.stored);
        EXPECT_EQ(ReadRegIntValue("ZQArchivesColor"), QString::fromLatin1(c.expected)) << c.stored;
    }
}

TEST(RegValues, KeyFailureShowsTheBox)
{
    TempSettingsFolder folder;
    // A settings folder that cannot be made: its place is taken by a file.
    QFile blocker(folder.configPath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Responder responder;
    // One reply is queued per call, since the read and the write each show their own box. The
    // failed read then returns empty text.
    responder.message(ui::mrOk, QStringLiteral("注册表打开错误"));
    EXPECT_EQ(ReadRegValue("DossaroServerName"), QString());
    responder.message(ui::mrOk, QStringLiteral("注册表打开错误"));
    WriteRegValue("DossaroServerName", "x");
    ASSERT_EQ(responder.shown().size(), 2);
    EXPECT_EQ(responder.shown()[0].caption, QStringLiteral("提示信息"));
    EXPECT_EQ(responder.shown()[0].icon, ui::MessageIcon::Warning);
}

TEST(Scrambling, ByteShiftWrapsAround)
{
    const QByteArray clear("\x01\x41\xF8\xFE\x7F", 5);
    // Keys 0 and 9 are included although stored pairs use only 1 to 8. The byte 0xF8 with key 8
    // makes 256 and wraps to 0.
    for (int key = 0; key <= 9; ++key) {
        const QByteArray s = Scramble(key, clear);
        ASSERT_EQ(s.size(), clear.size());
        for (qsizetype i = 0; i < clear.size(); ++i)
            EXPECT_EQ(quint8(s[i]), (quint8(clear[i]) + key) % 256);
        EXPECT_EQ(Unscramble(key, s), clear);
    }
    EXPECT_EQ(quint8(Scramble(3, QByteArray("\xFE", 1))[0]), 1);   // 254 + 3 - 256
}

TEST(Scrambling, PairsRoundTripOverRandomTextsIncludingZeroByteKeys)
{
    TempSettingsFolder folder;
    // Characters whose GBK bytes reach 0xF8..0xFE: a plain shift by 8..2 would turn them into 0.
    const QString risky = QStringLiteral("傍谤苞胞包褒剥");   // trail bytes 0xF8 .. 0xFE
    const QByteArray riskyBytes = text::toGbk(risky);
    // Proves that the sample really holds all seven bytes; without them the zero-byte check below
    // could pass untested.
    for (int b = 0xF8; b <= 0xFE; ++b)
        ASSERT_TRUE(riskyBytes.contains(char(b))) << b;
    const QString pool = QStringLiteral("abcXYZ0189 !#%中文档案管理系统口令") + risky;

    // A fixed seed repeats the same texts on each run. The keys are not drawn from it.
    QRandomGenerator rng(20261221);
    for (int round = 0; round < 300; ++round) {
        QString clear;
        // The upper bound is excluded, so the length is 1 to 15 and the text is never empty.
        const int n = int(rng.bounded(1, 16));
        for (int i = 0; i < n; ++i)
            clear += pool.at(rng.bounded(int(pool.size())));
        // In these rounds each key from 2 to 8 would make a zero byte: 0xFE + 2 and 0xF8 + 8 are
        // both 256. Only key 1 can meet the checks below.
        if (round % 3 == 0)
            clear += risky;
        WriteScrambledSetting(clear, "DossaroPassword", "DossaroUser");
        const QString digits = ReadRegValue("DossaroPassword");
        // At least two digits are needed, as a single one is read back as missing.
        ASSERT_GE(digits.size(), 2);
        ASSERT_LE(digits.size(), 11);
        // Key 0 must not occur, since it would store the clear bytes unchanged.
        for (QChar c : digits)
            ASSERT_TRUE(c >= '1' && c <= '8') << digits.toStdString();
        const QByteArray stored = readRaw("DossaroUser");
        ASSERT_FALSE(stored.contains('\0')) << "key " << digits.toStdString();
        // Ties both values together: the first digit alone must explain the stored bytes.
        ASSERT_EQ(stored, Scramble(digits.at(0).unicode() - '0', text::toGbk(clear)));
        ASSERT_EQ(ReadScrambledSetting("DossaroPassword", "DossaroUser"), clear);
    }
    // The user name pair lives under its own two values.
    WriteScrambledSetting("sa", "DossaroUserName", "DossaroFlag");
    EXPECT_EQ(ReadScrambledSetting("DossaroUserName", "DossaroFlag"), "sa");
    // The pair left by the last round must survive the write to the other two names.
    EXPECT_EQ(ReadScrambledSetting("DossaroPassword", "DossaroUser").isEmpty(), false);
}

TEST(Scrambling, DamagedPairsGiveTheDefault)
{
    TempSettingsFolder folder;
    EXPECT_EQ(ReadScrambledSetting("DossaroUserName", "DossaroFlag"), "4172");   // nothing stored

    // The bytes stay the same for all rows below; only the digit text changes, so each result
    // depends on that alone.
    writeRaw("DossaroFlag", Scramble(3, "admin"));
    struct Case { const char *digits; const char *expected; };
    const Case cases[] = {
        {"3", "4172"},          // a single digit counts as missing
        {"", "4172"},
        {"x3", "4172"},         // first character no digit
        {"35", "admin"},
        {"3xyz", "admin"},      // only the first digit counts
    };
    for (const Case &c : cases) {
        WriteRegValue("DossaroUserName", c.digits);
        EXPECT_EQ(ReadScrambledSetting("DossaroUserName", "DossaroFlag"), QString::fromLatin1(c.expected)) << c.digits;
    }

    // The default is a setting of its own.
    WriteRegValue("DossaroUserName", "");
    // With the digit text empty the pair counts as missing, and this setting now replaces the
    // built-in "4172".
    WriteRegValue(DefaultLoginValueName, "sa");
    EXPECT_EQ(ReadScrambledSetting("DossaroUserName", "DossaroFlag"), "sa");
}

TEST(Scrambling, SameTextTwiceMayStoreOtherBytesButReadsBack)
{
    TempSettingsFolder folder;
    QSet<QByteArray> seen;
    // One write proves nothing, because a key may repeat by chance; two different byte strings
    // among forty are enough.
    for (int i = 0; i < 40; ++i) {
        WriteScrambledSetting("pass", "DossaroPassword", "DossaroUser");
        seen.insert(readRaw("DossaroUser"));
        EXPECT_EQ(ReadScrambledSetting("DossaroPassword", "DossaroUser"), "pass");
    }
    EXPECT_GT(seen.size(), 1);
}

TEST(BackupDir, ReadAskAndPick)
{
    TempSettingsFolder folder;
    QTemporaryDir chosen;
    // The picker supplies the path without a slash; the returned and the stored folder both end
    // with one.
    const QString chosenDir = chosen.path() + "/";
    {
        // Not asking, nothing stored: warned, then the picker; the choice is stored.
        Responder r;
        // Replies are queued in the order in which the dialogs appear: first the warning, then the
        // folder picker.
        r.message(ui::mrOk, QStringLiteral("必须选择数据备份保存位置")).folder(chosen.path());
        EXPECT_EQ(ReadBackupDir("WDossaroData", false), chosenDir);
        EXPECT_EQ(ReadRegValue("WDossaroData"), chosenDir);
        ASSERT_EQ(r.shown().size(), 2);
        EXPECT_EQ(r.shown()[1].kind, testsupport::Shown::File);
        EXPECT_EQ(r.shown()[1].caption, QStringLiteral("选择要保存的目录"));
    }
    {
        // Asking with a stored folder: Yes keeps it.
        Responder r;
        // Relies on the folder stored by the block above, so the order of these blocks matters.
        r.message(ui::mrYes, QStringLiteral("是否备份文件保存到:\r") + chosenDir + " ?");
        EXPECT_EQ(ReadBackupDir("WDossaroData", true), chosenDir);
        EXPECT_EQ(r.shown()[0].icon, ui::MessageIcon::Question);
    }
    {
        // No drops it, and a cancelled picker gives empty.
        Responder r;
        r.message(ui::mrNo).cancelFile();
        // The cancelled choice does not erase the setting: the next block still reads the old
        // folder.
        EXPECT_EQ(ReadBackupDir("WDossaroData", true), QString());
        EXPECT_TRUE(r.allAnswered());
    }
    {
        // Not asking with a stored folder: no question at all.
        Responder r;
        EXPECT_EQ(ReadBackupDir("WDossaroData", false), chosenDir);
        EXPECT_TRUE(r.shown().isEmpty());
    }
}

TEST(BackupDir, CheckFolderOfAPath)
{
    TempSettingsFolder folder;
    QTemporaryDir existing;
    {
        Responder r;
        // A path ending in a slash is taken as the folder itself; in the next call the file name
        // is cut off. Neither needs a stored setting or a dialog.
        EXPECT_EQ(CheckBackupDir("WDossaroData", existing.path() + "/", false), existing.path() + "/");
        EXPECT_EQ(CheckBackupDir("WDossaroData", existing.path() + "/back.bak", false), existing.path() + "/");
        EXPECT_TRUE(r.shown().isEmpty());
    }
    // This folder is never created. It has no slash at the end because the messages show it that
    // way.
    const QString missing = existing.path() + "/gone";
    const QString prefix = QStringLiteral("指定保存数据备份文件的路径是:") + missing + "\n\r";
    {
        Responder r;
        // With false the user is only told and the result is empty; with true, as below, a new
        // folder is offered.
        r.message(ui::mrOk, prefix + QStringLiteral("此路径不存在,不能保存数据备份文件"));
        EXPECT_EQ(CheckBackupDir("WDossaroData", missing + "/x.bak", false), QString());
    }
    {
        Responder r;
        // Declining leads to a second box before the empty result, so two replies are needed.
        r.message(ui::mrNo, prefix + QStringLiteral("此路径不存在,是否选择新的保存数据备份文件的路径 ?"))
            .message(ui::mrOk, QStringLiteral("没有指定新的保存数据备份文件的路径\n\r不能备份数据"));
        EXPECT_EQ(CheckBackupDir("WDossaroData", missing + "/x.bak", true), QString());
        EXPECT_TRUE(r.allAnswered());
    }
    {
        Responder r;
        // Accepting opens the picker, and the chosen folder is both returned and stored under the
        // given name.
        r.message(ui::mrYes).folder(existing.path());
        EXPECT_EQ(CheckBackupDir("WDossaroData", missing + "/x.bak", true), existing.path() + "/");
        EXPECT_EQ(ReadRegValue("WDossaroData"), existing.path() + "/");
    }
}
