#pragma once
// The wire of the document protocol as the server reads it: upper-casing, trimming, the three
// windows of the command line, number lines and the rule for file ids.

#include <QByteArray>
#include <QtGlobal>

namespace depot {

// Both directions move file bytes in blocks of at most this many bytes.
constexpr qint64 BlockSize = 32768;
// The command line's windows cover its first 102 bytes; longer lines are refused.
constexpr int MaxLineLength = 102;

// Bytes of value 0x20 and below removed from both ends.
QByteArray trimmedBytes(const QByteArray &bytes);

// Every byte 0x61-0x7A lowered by 0x20, whatever character it belongs to.
QByteArray upperBytes(const QByteArray &bytes);

struct CommandLine {
    enum Kind {
        Transfer,       // does not begin with "||"
        Malformed,      // no doubled bar behind the key: close without a reply
        KeyOnly,        // key well formed, nothing behind it that starts with "||"
        BadCommand,     // key well formed, no doubled bar behind the command word
        Command         // key, command word and argument
    };
    Kind kind = Transfer;
    QByteArray key;
    QByteArray word;
    QByteArray argument;
};

// Parses an already upper-cased line.
CommandLine parseCommandLine(const QByteArray &line);

// A decimal integer 0..2147483647 with no sign, blanks or separators.
bool parseNumberLine(const QByteArray &line, qint32 *value);

// An id that names a file directly inside the store folder: not empty, not "." or "..", no
// path separator, drive colon, NUL or other control byte, and valid GBK (the file name on disk
// is its text).
bool isValidFileId(const QByteArray &id);

} // namespace depot
