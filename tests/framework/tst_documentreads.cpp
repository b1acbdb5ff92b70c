// Documents read on a worker (the documents table's exports, a review opening on a document) while
// the program ends: the program quits cleanly whatever the worker is doing. A child process of the
// test is the program that quits.
#include "../study/StudyFixture.h"
#include "ChildProcess.h"

#include "DocumentLoader.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

// Child side: a study whose documents hold many values, each read by a loader, then the program
// quits at once ("quit <documents>"), the loaders still reading.
int quitChildMain(int documents)
{
    StudyRows rows;
    QScopedPointer<FakeArchive> archive(openArchiveWithRows(rows));
    if (!archive->ok())
        return 2;
    QScopedPointer<StudyEntity> study(rows.makeStudy());
    QVariantList samples;
    for (int i = 0; i < 400000; ++i)
        samples << i * 0.5;
    QList<StudyDocument *> stored;
    for (int i = 0; i < documents; ++i) {
        auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
        doc->setSamples(samples);
        study->addDocument(doc);
        if (!doc->save())
            return 3;
        doc->unload();
        stored << doc;
    }
    samples.clear();
    auto *loader = new DocumentLoader(study.data());
    auto *rowLoader = new DocumentLoader(study.data());
    for (StudyDocument *doc : stored) {
        if (!loader->load(doc) || !rowLoader->loadRow(doc))
            return 4;
    }
    // As the window's close or Qt.quit: the event loop returns, the screen and the archive go.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    const int code = QCoreApplication::exec();
    study.reset();
    archive.reset();
    std::printf("quit\n");
    std::fflush(stdout);
    return code;
}

} // namespace

class TestDocumentReads : public QObject
{
    Q_OBJECT

private slots:
    // The program ends while documents are read: it ends normally, with nothing said.
    void quitWhileReading_data()
    {
        QTest::addColumn<int>("documents");
        QTest::newRow("one document") << 1;
        QTest::newRow("more documents than workers") << 5;
    }
    void quitWhileReading()
    {
        QFETCH(int, documents);
        for (int round = 0; round < 5; ++round) {
            QTemporaryDir data;
            QVERIFY(data.isValid());
            const ChildResult child =
                runChild(QStringLiteral("quit %1").arg(documents), {QStringLiteral("XDG_DATA_HOME=") + data.path()});
            QVERIFY2(child.finished, qPrintable(child.err));
            QVERIFY2(child.status == QProcess::NormalExit, qPrintable(child.err));
            QVERIFY2(child.exitCode == 0, qPrintable(QStringLiteral("exit code %1: %2").arg(child.exitCode).arg(child.err)));
            QVERIFY(child.out.contains(QLatin1String("quit")));
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (isChildInvocation(argc, argv)) {
        const QStringList mode = QString::fromLocal8Bit(argv[2]).split(QLatin1Char(' '));
        if (mode.size() == 2 && mode.first() == QLatin1String("quit"))
            return quitChildMain(mode.at(1).toInt());
        return 3;
    }
    TestDocumentReads test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_documentreads.moc"
