/*
 * Checks that storage::hashPassword() returns salted strings of the form
 * scheme$iterations$salt$key, and that verifyPassword() accepts these as well as older digests of
 * 32 hex digits. Verifying and needsRehash() are tested side by side, because a stored value can
 * be correct and still be due for replacement. Malformed values must fail to verify and must ask
 * for a rehash.
 */
#include "PasswordHash.h"

#include <QElapsedTimer>
#include <QPasswordDigestor>
#include <QtTest>

class TestPasswordHash : public QObject
{
    Q_OBJECT

private slots:
    void hashesVerifyAndAreSalted()
    {
        QElapsedTimer timer;
        timer.start();
        const QString stored = storage::hashPassword(QStringLiteral("Pässwörd 1"));
        // The time is only reported; no limit is enforced, as it depends on the machine.
        qInfo("one hash: %lld ms", static_cast<long long>(timer.elapsed()));
        // In Base64, 24 characters hold a salt of 16 bytes and 44 a key of 32 bytes, padding
        // included.
        QVERIFY(QRegularExpression("^pbkdf2-sha256\\$\\d+\\$[A-Za-z0-9+/=]{24}\\$[A-Za-z0-9+/=]{44}$").match(stored).hasMatch());
        QVERIFY(storage::verifyPassword(QStringLiteral("Pässwörd 1"), stored));
        QVERIFY(!storage::verifyPassword(QStringLiteral("Pässwörd 2"), stored));
        QVERIFY(!storage::verifyPassword(QString(), stored));
        QVERIFY(!storage::needsRehash(stored));
        // A new salt for each call makes two hashes of one password differ, so stored values can't
        // be compared directly; verifyPassword() has to be used.
        QVERIFY(stored != storage::hashPassword(QStringLiteral("Pässwörd 1")));
    }

    void legacyDigestsStillVerify_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("digest");
        QTest::newRow("ascii") << "password" << "5f933566e6a228758725650790720349";
        // The case of the hex digits must not matter.
        QTest::newRow("upper-case digest") << "password" << "5F9706BFAF87B74CDA08AE7B830DC6D0";
        // Latin-1 bytes 63 61 66 e9, not the UTF-8 form.
        QTest::newRow("latin-1") << QString::fromUtf8("café") << "961f50f6282239d09e48f812c1ca7276";
        QTest::newRow("empty") << "" << "d41d8cd98f00b204e9800998ecf8427e";
    }

    void legacyDigestsStillVerify()
    {
        QFETCH(QString, password);
        QFETCH(QString, digest);
        QVERIFY(storage::isLegacyPasswordDigest(digest));
        QVERIFY(storage::verifyPassword(password, digest));
        QVERIFY(!storage::verifyPassword(password + "x", digest));
        QVERIFY(storage::needsRehash(digest));
    }

    void legacyDigestRefusesCharactersOutsideLatin1()
    {
        // "?" and "\u20ac" (euro sign) both become "?" in Latin-1.
        const QString digestOfQuestionMark = "d1457b72c3fb323a2671125aef3eab5d";
        QVERIFY(storage::verifyPassword("?", digestOfQuestionMark));
        // Converting first and comparing afterwards would accept the euro sign here, so such
        // characters have to be refused before the conversion.
        QVERIFY(!storage::verifyPassword(QString(QChar(0x20ac)), digestOfQuestionMark));
    }

    void malformedStoredValuesNeverVerify_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "";
        QTest::newRow("plain text") << "password";
        QTest::newRow("31 hex digits") << "5f4dcc3b5aa765d61d8327deb882cf9";
        QTest::newRow("not hex") << "5f4dcc3b5aa765d61d8327deb882cfzz";
        QTest::newRow("unknown scheme") << "md5$1$AAAA$AAAA";
        // The count has to be refused before any key is derived, as two billion rounds would keep
        // the caller waiting very long.
        QTest::newRow("absurd iterations") << "pbkdf2-sha256$2000000000$AAAAAAAAAAAAAAAAAAAAAA==$AAAA";
        QTest::newRow("zero iterations") << "pbkdf2-sha256$0$AAAAAAAAAAAAAAAAAAAAAA==$AAAA";
        // An empty key field must not pass as equal to a derived key of length zero.
        QTest::newRow("missing key") << "pbkdf2-sha256$1000$AAAAAAAAAAAAAAAAAAAAAA==$";
    }

    void malformedStoredValuesNeverVerify()
    {
        QFETCH(QString, stored);
        QVERIFY(!storage::verifyPassword(QStringLiteral("password"), stored));
        QVERIFY(storage::needsRehash(stored));
    }

    void weakerHashesAskForRehash()
    {
        // Same form with fewer iterations: still verifies, but is due for an upgrade.
        const QString strong = storage::hashPassword("pw");
        // The parts are scheme, iterations, salt and key, so index 2 is the salt in Base64.
        QStringList parts = strong.split('$');
        const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
        // Derived with Qt directly from the decoded salt, so verifyPassword() is also checked
        // against an independent calculation. The 32 bytes match the key length hashPassword()
        // uses.
        const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "pw", salt, 1000, 32);
        const QString weak = QString("pbkdf2-sha256$1000$%1$%2").arg(parts.at(2), QString::fromLatin1(key.toBase64()));
        QVERIFY(storage::verifyPassword("pw", weak));
        QVERIFY(storage::needsRehash(weak));
    }
};

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
