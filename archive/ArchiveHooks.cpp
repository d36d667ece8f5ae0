/*
 * Keeps the hooks in a function-local static, built empty on the first call.
 */
#include "archive/ArchiveHooks.h"

TArchiveHooks &ArchiveHooks()
{
    static TArchiveHooks hooks;
    return hooks;
}
