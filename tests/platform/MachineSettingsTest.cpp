/*
 * Checks that RegistryKey creates keys on request, returns stored bytes unchanged, keeps its file
 * private and reports a store it cannot read. Every test sets up a TempSettingsFolder before it
 * opens a key, and the file behind the keys is settings.conf in settingsFolder().
 */
#include "platform/settings/MachineSettings.h"
#include "tests/support/TempFolders.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using settings::RegistryKey;

TEST(MachineSettings, MissingValueIsEmptyAndKeyIsCreated)
{
    testsupport::TempSettingsFolder tmp;
    RegistryKey key;
    ASSERT_TRUE(key.open("SOFTWARE\\ZURERIVIZO"));
    EXPECT_FALSE(key.valueExists("DossaroServerName"));
    EXPECT_TRUE(key.readString("DossaroServerName").isEmpty());
    RegistryKey again;
    // With false as the second argument a key is opened but not created, so success here proves
    // that the first open made it.
    EXPECT_TRUE(again.open("SOFTWARE\\ZURERIVIZO", false));
    RegistryKey other;
    EXPECT_FALSE(other.open("SOFTWARE\\ELSEWHERE", false));
}

TEST(MachineSettings, EveryByteRoundTrips)
{
    testsupport::TempSettingsFolder tmp;
    QByteArray all;
    // Zero is left out; the other 255 values include line breaks, '=' and bytes that form no valid
    // text.
    for (int b = 1; b <= 255; ++b)
        all.append(char(b));
    {
        RegistryKey key;
        ASSERT_TRUE(key.open("SOFTWARE\\ZURERIVIZO"));
        ASSERT_TRUE(key.writeBytes("DossaroFlag", all));
        ASSERT_TRUE(key.writeString("DossaroServerName", QString::fromUtf8("服务器=一号")));
    }
    // A second object reads after the writer is destroyed, and the changed case of path and value
    // name must still match.
    RegistryKey key;
    ASSERT_TRUE(key.open("software\\zurerivizo"));
    EXPECT_EQ(key.readBytes("DossaroFlag"), all);
    EXPECT_EQ(key.readString("dossaroservername"), QString::fromUtf8("服务器=一号"));
}

TEST(MachineSettings, FileIsPrivateToItsOwner)
{
    testsupport::TempSettingsFolder tmp;
    RegistryKey key;
    ASSERT_TRUE(key.open("SOFTWARE\\ZURERIVIZO"));
    ASSERT_TRUE(key.writeString("DossaroUser", "x"));
    QFileInfo info(settings::settingsFolder() + "/settings.conf");
    ASSERT_TRUE(info.exists());
    // The mask drops the owner's bits, so only read and write access for group and others has to
    // be absent.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST(MachineSettings, UnreadableStoreIsReported)
{
    testsupport::TempSettingsFolder tmp;
    // A folder where the file should be cannot be read as the store.
    QDir().mkpath(settings::settingsFolder() + "/settings.conf");
    RegistryKey key;
    EXPECT_FALSE(key.open("SOFTWARE\\ZURERIVIZO"));
    EXPECT_FALSE(key.errorString().isEmpty());
}
