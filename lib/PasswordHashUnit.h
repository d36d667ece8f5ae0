#pragma once
// User passwords are never stored as typed: SYS_USER_TABLE.USE_PASSWORD holds a salted, slow
// hash ("PBKDF2-SHA256$<iterations>$<salt>$<key>", salt and key in base64, at most 128 bytes).
// Whoever writes a password stores HashPassword(password); the logon reads the user's row and
// compares with CheckPassword.

#include <QString>

// A new hash of the password with a fresh random salt.
QString HashPassword(const QString &password);

// True when the password matches the stored hash. A stored text that is no hash of this kind
// never matches.
bool CheckPassword(const QString &password, const QString &storedHash);
