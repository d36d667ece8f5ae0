#pragma once
// User passwords are never stored as typed: SYS_USER_TABLE.USE_PASSWORD holds a salted, slow
// hash ("PBKDF2-SHA256$<iterations>$<salt>$<key>", salt and key in base64, at most 128 bytes).
// Whoever writes a password stores HashPassword(password); the logon reads the user's row and
// compares with CheckPassword.

#include <QString>

namespace ui { class Edit; }

// The longest password a user can type, in characters: the same in every box that takes a user's
// password (the first-run set-up, the logon, the password change), so that a password typed in
// full in one is typed in full in the others.
constexpr int PasswordMaxLength = 10;

// Makes the box a user-password box: every character shown as "*", at most PasswordMaxLength.
void SetPasswordBox(ui::Edit *box);

// A new hash of the password with a fresh random salt.
QString HashPassword(const QString &password);

// True when the password matches the stored hash. A stored text that is no hash of this kind
// never matches.
bool CheckPassword(const QString &password, const QString &storedHash);
