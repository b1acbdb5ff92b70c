#pragma once

#include "lmvglobal.h"
#include <QString>

// How operator passwords are stored: one self-describing text in the password column,
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>"
// (salted PBKDF2-HMAC-SHA256 over the UTF-8 bytes). Archives written before hold the 32-digit
// hexadecimal MD5 digest of the Latin-1 bytes; those still verify, and needsRehash() tells the
// login to replace them.
namespace storage {

LMV_COMMON_EXPORT QString hashPassword(const QString &password);
LMV_COMMON_EXPORT bool verifyPassword(const QString &password, const QString &stored);
// True for a legacy digest or a hash made with fewer iterations than the current ones.
LMV_COMMON_EXPORT bool needsRehash(const QString &stored);
LMV_COMMON_EXPORT bool isLegacyPasswordDigest(const QString &stored);

// Iterations of new hashes (about 50 ms on a desktop machine).
constexpr int kPasswordHashIterations = 32000;

} // namespace storage
