/*
 * Turns raw lines into commands, numbers and checked file ids. A command line is cut from left to
 * right in windows of 100 bytes, each trimmed before it is looked at, and the first split that
 * fails decides the kind returned.
 */
#include "server/DocumentProtocol.h"

#include "platform/text/Gbk.h"

namespace depot {

QByteArray trimmedBytes(const QByteArray &bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && quint8(bytes[begin]) <= 0x20)
        ++begin;
    while (end > begin && quint8(bytes[end - 1]) <= 0x20)
        --end;
    return bytes.mid(begin, end - begin);
}

QByteArray upperBytes(const QByteArray &bytes)
{
    return text::upperAsciiBytes(bytes);
}

namespace {
// Splits "a||b" at the first bar, which must be doubled. False when it is not.
bool splitAtDoubleBar(const QByteArray &text, QByteArray *before, QByteArray *after)
{
    // Only the first bar counts: "a|b||c" fails although a doubled bar follows.
    const qsizetype bar = text.indexOf('|');
    if (bar < 0 || bar + 1 >= text.size() || text[bar + 1] != '|')
        return false;
    *before = text.left(bar);
    *after = text.mid(bar + 2);
    return true;
}
} // namespace

CommandLine parseCommandLine(const QByteArray &line)
{
    CommandLine result;
    if (!line.startsWith("||"))
        return result;
    // Example: "||K||||SAVE||F1" leaves "K||||SAVE||F1" here, then key "K" with "||SAVE||F1"
    // behind it, then word "SAVE" and argument "F1".
    const QByteArray rest = trimmedBytes(line.mid(2, 100));
    QByteArray behindKey;
    if (!splitAtDoubleBar(rest, &result.key, &behindKey)) {
        result.kind = CommandLine::Malformed;
        result.key.clear();
        return result;
    }
    const QByteArray commandPart = trimmedBytes(behindKey.left(100));
    if (!commandPart.startsWith("||")) {
        result.kind = CommandLine::KeyOnly;
        return result;
    }
    const QByteArray command = trimmedBytes(commandPart.mid(2, 100));
    QByteArray argument;
    if (!splitAtDoubleBar(command, &result.word, &argument)) {
        result.kind = CommandLine::BadCommand;
        result.word.clear();
        return result;
    }
    result.argument = trimmedBytes(argument.left(100));
    result.kind = CommandLine::Command;
    return result;
}

bool parseNumberLine(const QByteArray &line, qint32 *value)
{
    // Ten digits give at most 9999999999, which qint64 holds, so the range test after the loop
    // sees the true value.
    if (line.isEmpty() || line.size() > 10)
        return false;
    qint64 n = 0;
    for (char c : line) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    if (n > 2147483647)
        return false;
    *value = qint32(n);
    return true;
}

bool isValidFileId(const QByteArray &id)
{
    if (id.isEmpty() || id == "." || id == ".." || id.endsWith(".UPLOADING"))
        return false;   // the last is the name of an upload still arriving
    for (char c : id) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control bytes
        // without the cast.
        const quint8 b = quint8(c);
        if (b < 0x20 || b == 0x7F || c == '\\' || c == '/' || c == ':')
            return false;
    }
    bool ok = true;
    const QString name = text::fromGbk(id, &ok);
    // Converting back must give the same bytes, so that two different ids never stand for the same
    // text.
    return ok && text::toGbk(name) == id;
}

} // namespace depot
