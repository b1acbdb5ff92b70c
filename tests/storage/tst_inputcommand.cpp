/*
 * Runs InputCommandProcessor on real files in the UI_SHARE folder and checks both the returned map
 * and what is left on disk. Before each test init() rebuilds the folder, write() puts a command
 * file into it, and processInputCommand() must then return the parsed pairs or an ERROR map like
 * the one error() builds. A consumed command must have its file removed, while a refused one must
 * leave its file in place. The tests share this one folder, so two runs on the same data location
 * would disturb each other.
 */
#include "InputCommandProcessor.h"
#include "LMVFolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

namespace {
// A processor whose removal of the consumed file fails, as on a read-only share.
class StuckFileProcessor : public InputCommandProcessor
{
protected:
    // Returns without touching the file, so failedRemovalIsReported() can reach the failure
    // without depending on folder permissions.
    bool removeCommandFile(QFile &) override { return false; }
};

// Builds the map expected from a failure. Pairs that were already parsed come in through map;
// insert() replaces, so Command ends up as ERROR whatever map held before.
QVariantMap error(const QString &message, QVariantMap map = {})
{
    map.insert(QStringLiteral("Command"), QStringLiteral("ERROR"));
    map.insert(QStringLiteral("ErrorString"), message);
    return map;
}
} // namespace

class TestInputCommand : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so a file left
    // by a refused row can't reach the next one.
    void init();
    void commandFiles_data();
    void commandFiles();
    void noExchangeFolder();
    void noCommandFile();
    void notARegularFile();
    void failedRemovalIsReported();
    void fromQml();

private:
    QString share() const { return storage::appDataLocation() + QStringLiteral("/UI_SHARE"); }
    QString commandPath() const { return share() + QStringLiteral("/input_command.txt"); }
    // A failed check returns only from this helper; the calling test is marked as failed but
    // carries on. The file closes when f goes out of scope, so the content is on disk before the
    // processor opens it.
    void write(const QByteArray &content)
    {
        QFile f(commandPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), qint64(content.size()));
    }
};

void TestInputCommand::init()
{
    // Also clears the named pipe that notARegularFile() leaves behind.
    QDir(share()).removeRecursively();
    QVERIFY(QDir().mkpath(share()));
}

// The expected column is the whole map, so an extra key fails a row just as a missing one does.
// The consumed column says whether the file must be gone afterwards.
void TestInputCommand::commandFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QVariantMap>("expected");
    QTest::addColumn<bool>("consumed");

    const QString C = QStringLiteral("Command");
    QTest::newRow("review") << QByteArray("Command, DocumentID\nREVIEW , 42\n")
                            << QVariantMap{{C, "REVIEW"}, {"DocumentID", "42"}} << true;
    // A key without a value line gets an empty string; Command itself is present, so this isn't an
    // error.
    QTest::newRow("only the key line") << QByteArray("Command\n") << QVariantMap{{C, ""}} << true;
    QTest::newRow("empty file") << QByteArray() << QVariantMap{{C, "ERROR"}, {"", ""}} << true;
    // Without a Command key the answer is ERROR but carries no ErrorString, and the file is still
    // consumed, unlike the refusals further down.
    QTest::newRow("no Command key") << QByteArray("Type\nFMD") << QVariantMap{{C, "ERROR"}, {"Type", "FMD"}} << true;
    // Each of the first two lines splits into three fields because of its last comma, which gives
    // the pair with the empty key. The third line must have no effect.
    QTest::newRow("trailing commas") << QByteArray("Command,Type,\nANALYSIS,FMD,\nignored line\n")
                                     << QVariantMap{{C, "ANALYSIS"}, {"Type", "FMD"}, {"", ""}} << true;
    // The literal is split after \xBF because a hex escape takes in every hex digit that follows,
    // and the C of Command is one.
    QTest::newRow("byte-order mark, CRLF, UTF-8")
        << QByteArray("\xEF\xBB\xBF" "Command,FilePath,PatientLastName\r\nANALYSIS,C:/exams/a 1.avi,M\xC3\xBCller\r\n")
        << QVariantMap{{C, "ANALYSIS"}, {"FilePath", "C:/exams/a 1.avi"}, {"PatientLastName", QStringLiteral("M\u00fcller")}}
        << true;
    QTest::newRow("later duplicate wins") << QByteArray("Type,Type\nA,B\n") << QVariantMap{{C, "ERROR"}, {"Type", "B"}} << true;
    QTest::newRow("grabber") << QByteArray("Command,SourceType,GrabberNumber\nANALYSIS,GRABBER,0\n")
                             << QVariantMap{{C, "ANALYSIS"}, {"SourceType", "GRABBER"}, {"GrabberNumber", "0"}} << true;
    // With SourceType FILE the empty GrabberNumber is passed through unchecked; the GRABBER rows
    // below show that it is checked there.
    QTest::newRow("file source with an empty grabber number")
        << QByteArray("Command,SourceType,FilePath,GrabberNumber\nANALYSIS,FILE,/v.avi,\n")
        << QVariantMap{{C, "ANALYSIS"}, {"SourceType", "FILE"}, {"FilePath", "/v.avi"}, {"GrabberNumber", ""}} << true;

    // Refused: the file stays for the outside program (or a later, complete attempt).
    QTest::newRow("more values than keys") << QByteArray("A,B\n1,2,3\n")
                                           << error("input file error, values do not match headers") << false;
    QTest::newRow("review without DocumentID") << QByteArray("Command\nREVIEW\n")
                                               << error("missing key DocumentID") << false;
    // The rejected value stays in the map under its own key as well as being quoted in
    // ErrorString.
    QTest::newRow("non-numeric DocumentID") << QByteArray("Command,DocumentID\nREVIEW,4x2\n")
                                            << error("invalid number for DocumentID: \"4x2\"", {{"DocumentID", "4x2"}}) << false;
    QTest::newRow("DocumentID 0") << QByteArray("Command,DocumentID\nREVIEW,0\n")
                                  << error("invalid number for DocumentID: \"0\"", {{"DocumentID", "0"}}) << false;
    // The value is all digits but above 2147483647, the largest 32-bit int, so it must be refused
    // and not wrap round.
    QTest::newRow("DocumentID beyond int") << QByteArray("Command,DocumentID\nREVIEW,99999999999\n")
                                           << error("invalid number for DocumentID: \"99999999999\"", {{"DocumentID", "99999999999"}})
                                           << false;
    // The lower limits differ: 0 is a valid GrabberNumber in the grabber row above, but is refused
    // as a DocumentID.
    QTest::newRow("negative GrabberNumber")
        << QByteArray("Command,SourceType,GrabberNumber\nANALYSIS,GRABBER,-1\n")
        << error("invalid number for GrabberNumber: \"-1\"", {{"SourceType", "GRABBER"}, {"GrabberNumber", "-1"}}) << false;
    QTest::newRow("grabber without GrabberNumber") << QByteArray("Command,SourceType\nANALYSIS,GRABBER\n")
                                                   << error("missing key GrabberNumber", {{"SourceType", "GRABBER"}}) << false;
    // The filler alone is MaxFileSize bytes long, so the 26 bytes in front of it put the file over
    // the limit.
    QByteArray huge("Command,FilePath\nANALYSIS,");
    huge.append(QByteArray(InputCommandProcessor::MaxFileSize, 'x'));
    QTest::newRow("huge file") << huge << error("input file too large input_command.txt") << false;
}

void TestInputCommand::commandFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QVariantMap, expected);
    QFETCH(bool, consumed);

    write(content);
    // Has to be registered before the call. Qt Test fails the test if the announced message never
    // comes, so each refusal must also be logged.
    if (!consumed)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^input command"));
    InputCommandProcessor processor;
    const QVariantMap result = processor.processInputCommand();
    QCOMPARE(result, expected);
    QCOMPARE(!QFile::exists(commandPath()), consumed);
    if (!consumed) {
        QFile f(commandPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content); // nothing lost
    }
}

void TestInputCommand::noExchangeFolder()
{
    // Undoes what init() set up, so that the folder itself is missing and not just the file.
    QVERIFY(QDir(share()).removeRecursively());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no folder UI_SHARE"));
    QCOMPARE(InputCommandProcessor().processInputCommand(), error("cannot locate folder UI_SHARE"));
}

void TestInputCommand::noCommandFile()
{
    QCOMPARE(InputCommandProcessor().processInputCommand(), error("cannot open file input_command.txt"));
    // a consumed command is not read twice
    write("Command,DocumentID\nREVIEW,7\n");
    // One processor is used for both calls, so the second would also show a result remembered
    // inside the object.
    InputCommandProcessor processor;
    QCOMPARE(processor.processInputCommand().value("DocumentID"), QVariant("7"));
    QCOMPARE(processor.processInputCommand(), error("cannot open file input_command.txt"));
}

void TestInputCommand::notARegularFile()
{
    // A folder of that name, or a pipe whose writer never comes: refused at once.
    QVERIFY(QDir(share()).mkdir(QStringLiteral("input_command.txt")));
    QCOMPARE(InputCommandProcessor().processInputCommand(), error("cannot open file input_command.txt"));
    QVERIFY(QDir(share()).rmdir(QStringLiteral("input_command.txt")));

    // Nobody opens this pipe for writing, so a plain blocking open for reading would wait for
    // ever.
    QCOMPARE(::mkfifo(QFile::encodeName(commandPath()).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(InputCommandProcessor().processInputCommand(), error("cannot open file input_command.txt"));
    QVERIFY(timer.elapsed() < 2000);
    // A refused pipe must be left alone, just like a refused file.
    QVERIFY(QFile::exists(commandPath()));
}

void TestInputCommand::failedRemovalIsReported()
{
    write("Command,DocumentID\nREVIEW,42\n");
    StuckFileProcessor processor;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot remove .*input_command.txt.*not run"));
    // The answer is ERROR and not REVIEW: with the file still there, the next call would read the
    // same command again.
    QCOMPARE(processor.processInputCommand(),
             error("cannot remove file input_command.txt", {{"DocumentID", "42"}}));
    QVERIFY(QFile::exists(commandPath()));
}

void TestInputCommand::fromQml()
{
    write("Command,DocumentID\nREVIEW,5\n");
    InputCommandProcessor processor;
    QVariantMap result;
    // Looks the method up by name in the meta-object, as a call from QML does, so this fails if
    // processInputCommand stops being invokable or changes its return type.
    QVERIFY(QMetaObject::invokeMethod(&processor, "processInputCommand", Q_RETURN_ARG(QVariantMap, result)));
    QCOMPARE(result.value("Command"), QVariant("REVIEW"));
}

QTEST_GUILESS_MAIN(TestInputCommand)
#include "tst_inputcommand.moc"
