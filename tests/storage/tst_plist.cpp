/*
 * Feeds short XML texts to LMVPLIST::parsePlist() and checks the returned values together with the
 * messages logged on the way. parse() does this through a memory buffer and collects the messages
 * in capturedMessages, which it clears first, so the list describes the latest call only. Reading
 * from disk and the session value store have a test each at the end.
 */
#include "LMVPlist.h"
#include "LMVSession.h"

#include <QBuffer>
#include <QtTest>

namespace {
// Lives outside the test class because a Qt message handler is a plain function and gets no
// pointer to an object.
QStringList capturedMessages;
void captureHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages << message;
}

QHash<QString, QVariant> parse(const QByteArray &xml)
{
    QBuffer buffer;
    // Must come before open(), as QBuffer doesn't accept new data while it is open.
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureHandler);
    const QHash<QString, QVariant> values = LMVPLIST::parsePlist(buffer);
    // Put back before any check runs, so that Qt Test's own handling of messages works again.
    qInstallMessageHandler(previous);
    return values;
}
} // namespace

class TestPlist : public QObject
{
    Q_OBJECT

private slots:
    void compactList()
    {
        const auto values = parse("<?xml version=\"1.0\"?><plist><dict><key>a</key><string>x</string>"
                                  "<key>b</key><integer>5</integer><key>c</key><real>2.5</real>"
                                  "<key>a</key><string>y</string></dict></plist>");
        // Four pairs give three entries: the second "a" replaces the first, so its value is y.
        QCOMPARE(values.size(), 3);
        QCOMPARE(values.value("a"), QVariant(QString("y")));
        QCOMPARE(values.value("b"), QVariant(int(5)));
        // Comparing QVariants can convert between number types, so the stored type is checked
        // separately.
        QCOMPARE(values.value("b").userType(), int(QMetaType::Int));
        QCOMPARE(values.value("c"), QVariant(2.5));
        QCOMPARE(values.value("c").userType(), int(QMetaType::Double));
        QVERIFY(capturedMessages.isEmpty());
    }

    // The line break between a key and its value counts as an element of its own and clears the
    // key. The value x is therefore stored under a null key, which means that an indented list
    // loses its names.
    void whiteSpaceDiscardsThePendingKey()
    {
        const auto values = parse("<dict>\n  <key>a</key>\n  <string>x</string>\n</dict>");
        QCOMPARE(values, (QHash<QString, QVariant>{{QString(), QString("x")}}));
        QVERIFY(capturedMessages.contains("Unknown element "));
        QVERIFY(capturedMessages.contains("Unknown element dict"));
    }

    void invalidNumbersAreLoggedAndSkipped_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        QTest::newRow("integer") << QByteArray("<d><key>k</key><integer>5.5</integer></d>") << "Invalid integer value: 5.5";
        QTest::newRow("real") << QByteArray("<d><key>k</key><real>abc</real></d>") << "Invalid real value: abc";
    }

    void invalidNumbersAreLoggedAndSkipped()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        const auto values = parse(xml);
        QVERIFY(values.isEmpty());
        // Compares the whole list, so the bad number must be logged exactly once and nothing else
        // with it.
        QCOMPARE(capturedMessages, QStringList{message});
    }

    void malformedXmlKeepsWhatWasRead()
    {
        // The wrong end tag stops the parser, but the text 1 was read before it, so b is kept
        // along with a.
        const auto values = parse("<d><key>a</key><string>x</string><key>b</key><integer>1</oops></d>");
        QCOMPARE(values.value("a"), QVariant(QString("x")));
        QCOMPARE(values.value("b"), QVariant(1));
        QCOMPARE(parse("not xml at all").size(), 0);
    }

    void readsFilesAndRefusesMissingOnes()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("p.plist"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<d><key>n</key><integer>-3</integer></d>");
        // Closing flushes the text to disk before readPlist() opens the file by name.
        file.close();
        QCOMPARE(LMVPLIST::readPlist(file.fileName()).value("n"), QVariant(-3));
        QVERIFY(LMVPLIST::readPlist(dir.filePath("missing.plist")).isEmpty());
    }

    void sessionValues()
    {
        QVERIFY(!session::getValue("k").isValid());
        session::setValue("k", 3);
        QCOMPARE(session::getValue("k"), QVariant(3));
        // Setting an invalid QVariant removes the key.
        session::setValue("k", QVariant());
        QVERIFY(!session::getValue("k").isValid());
        // An empty string is a value and is kept, whereas the null string set below removes the
        // key, so the two aren't interchangeable here.
        session::setValue("s", QString(""));
        QVERIFY(session::getValue("s").isValid());
        QCOMPARE(session::getValue("s").toString(), QString(""));
        session::setValue("s", QString());
        QVERIFY(!session::getValue("s").isValid());
    }
};

QTEST_GUILESS_MAIN(TestPlist)
#include "tst_plist.moc"
