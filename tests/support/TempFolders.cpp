/*
 * Points the settings and data environment variables into a temporary directory on construction
 * and writes the earlier values back on destruction.
 */
#include "tests/support/TempFolders.h"

namespace testsupport {

TempSettingsFolder::TempSettingsFolder()
    : m_oldConfig(qgetenv("DOSSARO_CONFIG_DIR")), m_oldData(qgetenv("DOSSARO_DATA_DIR"))
{
    qputenv("DOSSARO_CONFIG_DIR", configPath().toLocal8Bit());
    qputenv("DOSSARO_DATA_DIR", dataPath().toLocal8Bit());
}

TempSettingsFolder::~TempSettingsFolder()
{
    qputenv("DOSSARO_CONFIG_DIR", m_oldConfig);
    qputenv("DOSSARO_DATA_DIR", m_oldData);
}

} // namespace testsupport
