/*
 * Turns a password into a salted text and later checks a password against such a text. Checking
 * splits the text at its '$' signs, derives a key again with the salt, iteration count and key
 * length found there, and compares the bytes. A text of 32 hexadecimal digits takes a separate MD5
 * path instead. Nothing is remembered between calls, so the stored text alone decides how it is
 * verified.
 */
#include "PasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace storage {

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
// Must stay a multiple of 4: hashPassword fills the salt as whole 32-bit words, and leftover bytes
// would stay uninitialized.
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kMaxIterations = 10000000; // refuses absurd stored values instead of hanging

QByteArray derive(const QString &password, const QByteArray &salt, int iterations, int keyBytes)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, static_cast<quint64>(keyBytes));
}

// Compares without stopping at the first difference, so timing tells nothing about the hash.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// Writes into out as it goes, so its fields count only when the result is true.
bool parse(const QString &stored, Parsed &out)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return false;
    bool ok = false;
    out.iterations = parts.at(1).toInt(&ok);
    if (!ok || out.iterations < 1 || out.iterations > kMaxIterations)
        return false;
    out.salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    out.key = QByteArray::fromBase64(parts.at(3).toLatin1());
    // The stored key's length decides how many bytes verifyPassword derives, hence the cap of 64.
    // An empty key is refused because sameBytes treats two empty arrays as equal.
    return !out.salt.isEmpty() && !out.key.isEmpty() && out.key.size() <= 64;
}

} // namespace

bool isLegacyPasswordDigest(const QString &stored)
{
    if (stored.size() != 32)
        return false;
    for (const QChar c : stored) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

QString hashPassword(const QString &password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    const QByteArray key = derive(password, salt, kPasswordHashIterations, kKeyBytes);
    // Base64 never contains '$', so parse gets exactly four parts back.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kPasswordHashIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool verifyPassword(const QString &password, const QString &stored)
{
    if (isLegacyPasswordDigest(stored)) {
        // Old digests were taken over Latin-1 bytes; any other character would become '?' there
        // and match a different password.
        for (const QChar c : password) {
            if (c.unicode() > 0xff)
                return false;
        }
        const QByteArray digest = QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Md5).toHex();
        // toHex gives lowercase digits, so a digest stored in uppercase is lowered first.
        return sameBytes(digest, stored.toLatin1().toLower());
    }
    Parsed parsed;
    if (!parse(stored, parsed))
        return false;
    return sameBytes(derive(password, parsed.salt, parsed.iterations, parsed.key.size()), parsed.key);
}

bool needsRehash(const QString &stored)
{
    if (isLegacyPasswordDigest(stored))
        return true;
    Parsed parsed;
    // A text that cannot be parsed also counts; 31999 iterations need a rehash, 32000 or more do
    // not.
    return !parse(stored, parsed) || parsed.iterations < kPasswordHashIterations;
}

} // namespace storage
