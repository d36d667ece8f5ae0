/*
 * Keeps one opener for the whole program in a function-local static; requests made while it is
 * empty are dropped.
 */
#include "frame/PrintEntryUnit.h"

namespace {
TPrintEntryOpener &printEntry()
{
    static TPrintEntryOpener opener;
    return opener;
}
} // namespace

void RegisterPrintEntry(TPrintEntryOpener opener) { printEntry() = std::move(opener); }

bool PrintEntryAvailable() { return bool(printEntry()); }

void OpenPrintEntry(const TPrintRequest &request)
{
    if (auto &opener = printEntry())
        opener(request);
}
