#pragma once
// GBK at the edges: the system's texts are GBK on the wire, in streams and wherever a width is
// counted in bytes (a Chinese character takes two).
//
// Unmappable characters (those GBK cannot hold, such as emoji) become one '?' byte each when
// encoding; `ok` tells the caller that this happened. Byte sequences that are not GBK become
// U+FFFD when decoding, one per bad byte.

#include <QByteArray>
#include <QString>

namespace text {

QByteArray toGbk(const QString &s, bool *ok = nullptr);
QString fromGbk(const QByteArray &bytes, bool *ok = nullptr);
QString fromGbk(const char *bytes, qsizetype length, bool *ok = nullptr);

// Width of the text in GBK bytes (an unmappable character counts 1, as its '?').
qsizetype gbkWidth(const QString &s);

// True when every character of the text can be written in GBK.
bool isGbkEncodable(const QString &s);

// The longest leading part of the text whose GBK width is at most maxBytes; never splits a
// character (or a surrogate pair).
QString cutToGbkBytes(const QString &s, qsizetype maxBytes);

// Cutting raw GBK bytes to at most maxBytes without leaving half a double-byte character.
QByteArray cutGbkBytes(const QByteArray &gbk, qsizetype maxBytes);

// Byte-wise upper-casing of ASCII letters, as the document protocol compares its words: every
// byte 'a'..'z' is raised, including trail bytes of double-byte characters.
QByteArray upperAsciiBytes(const QByteArray &bytes);

} // namespace text
