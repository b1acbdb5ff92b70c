// CSV/TSV exports of documents: the general columns, file layouts, separators by locale, the
// names of a study's export files, merges and the studies log name. Runs with TZ=America/New_York
// so that local dates and times differ from the stored UTC values.
#include "../study/StudyFixture.h"

#include "DocumentLoader.h"
#include "Patient.h"
#include "ProtocolsQueryFilter.h"
#include "SettingsManager.h"
#include "TagsQueryFilter.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QTemporaryDir>

namespace {

// A document with two columns of its own and a data block, numbers in the default locale.
class ColumnsDocument : public FakeDocument
{
public:
    QString exportGetHeaderDocument(char sep) override { return QStringLiteral("Measure%1Label\n").arg(sep); }
    QString exportGetResultsDocument(char sep) override
    {
        return QLocale().toString(measure(), 'f', 2) + QLatin1Char(sep) + label() + QLatin1Char('\n');
    }
    QString exportGetDataDocument(char sep) override
    {
        return QStringLiteral("t%1v\n0%1%2\n").arg(sep).arg(QLocale().toString(0.25, 'f', 2));
    }
};

// A document whose export prints its stored samples, noting the thread that printed them.
class SeriesDocument : public FakeDocument
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit SeriesDocument(QObject *parent = nullptr) : FakeDocument(parent) {}

    QString exportGetHeaderDocument(char sep) override { return QStringLiteral("Measure%1Count\n").arg(sep); }
    QString exportGetResultsDocument(char sep) override
    {
        return QLocale().toString(measure(), 'f', 2) + QLatin1Char(sep) + QString::number(samples().size()) + '\n';
    }
    QString exportGetDataDocument(char sep) override
    {
        printedOn = QThread::currentThread();
        QString text = QStringLiteral("i%1v\n").arg(sep);
        for (int i = 0; i < samples().size(); ++i)
            text += QString::number(i) + QLatin1Char(sep) + QLocale().toString(samples().at(i).toDouble(), 'f', 3) + '\n';
        return text;
    }
    static QThread *printedOn;
};
QThread *SeriesDocument::printedOn = nullptr;

// Counts the warnings of objects made on one thread for a parent living on another.
QtMessageHandler previousHandler = nullptr;
QAtomicInt crossThreadWarnings;
void countCrossThread(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("different thread")))
        crossThreadWarnings.fetchAndAddRelaxed(1);
    previousHandler(type, context, message);
}

// Everything but the footer's last line, which holds the export time.
QString withoutExportTime(const QString &text)
{
    return text.left(text.lastIndexOf(QLatin1Char('\n')) + 1);
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestDocumentExports : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    StudyRows rows;
    FakeModule module;
    QTemporaryDir out;
    StudyEntity *study = nullptr;
    QList<StudyDocument *> docs;

    static QString header(QChar sep)
    {
        const QStringList titles{"Document ID", "Document Type", "Document Date", "Document Time", "Document Tags",
                                 "Patient ID", "Patient First Name", "Patient Middle Name", "Patient Last Name",
                                 "Patient Birth Date", "Patient Sex", "Study ID", "Study Type", "Study Date",
                                 "Study Time", "Study Protocols"};
        return titles.join(sep) + sep + QStringLiteral("Measure") + sep + QStringLiteral("Label\n");
    }

    // The general values of document i, with the fixture's dates: the document was made at
    // 03:30 UTC on 5 November 2021, 23:30 of the 4th in New York; the study at 12:00 UTC. Dates in
    // the system locale (C: "4 Nov 2021").
    static QString line(int i, QChar sep)
    {
        const QString tags = sep == QLatin1Char(',') ? QStringLiteral("\"left, proximal\"") : QStringLiteral("left, proximal");
        const QStringList fields{QStringLiteral("D21110503300000%1").arg(i), "Fake document", "4 Nov 2021", "23:30:00",
                                 i == 0 ? tags : QString(), "P210101000000001", "Anna", "Maria", "Rossi", "15 Jun 1970", "",
                                 "S211105120000000", "FakeType", "5 Nov 2021", "08:00:00", "Carotid Bilateral"};
        return fields.join(sep) + sep + QLocale().toString(1.5 + i, 'f', 2) + sep + QStringLiteral("doc%1\n").arg(i);
    }

    static QString footerStart() { return QStringLiteral("\n\n\nLumevia ") + SettingsManager::softwareVersion() + "\n"; }

private slots:
    void initTestCase()
    {
        archive = new FakeArchive;
        QVERIFY(archive->ok());
        rows.make();
        QVERIFY(out.isValid());
        module.documentFactory = nullptr;

        study = rows.newStudy();
        StudyFile *file = study->addStudyFile("clip.avi");
        QVERIFY(study->save());
        const QDateTime studyTime(QDate(2021, 11, 5), QTime(12, 0), Qt::UTC);
        QVERIFY(FakeArchive::exec("UPDATE studies SET id_lmv = 'S211105120000000', creation_date = ? WHERE id = ?",
                                  {studyTime, study->id()}));
        QVERIFY(study->load(study->id()));
        for (int i = 0; i < 2; ++i) {
            auto *doc = new ColumnsDocument;
            doc->setLabel(QStringLiteral("doc%1").arg(i));
            doc->setMeasure(1.5 + i);
            doc->addFile(file);
            study->addDocument(doc);
            QVERIFY(doc->save());
            QVERIFY(FakeArchive::exec("UPDATE documents SET id_lmv = ?, creation_date = ? WHERE id = ?",
                                      {QStringLiteral("D21110503300000%1").arg(i),
                                       QDateTime(QDate(2021, 11, 5), QTime(3, 30), Qt::UTC), doc->id()}));
            QVERIFY(doc->load(-1));
            docs << doc;
        }
        const int tag = FakeArchive::addTag("left, proximal");
        QVERIFY(TagsQueryFilter().associateTagToDocument(QString::number(tag), QString::number(docs[0]->id())));
        const int protocol = FakeArchive::addProtocol("Carotid Bilateral");
        QVERIFY(ProtocolsQueryFilter().associateProtocolToStudy(QString::number(protocol), QString::number(study->id())));
    }
    void cleanupTestCase()
    {
        delete study;
        QLocale::setDefault(QLocale::c());
        delete archive;
    }

    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void resultsFile_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("tsv");
        QTest::addColumn<QString>("sep");
        QTest::newRow("csv, point locale") << QLocale(QLocale::English, QLocale::UnitedStates) << false << ",";
        QTest::newRow("csv, comma locale") << QLocale(QLocale::German, QLocale::Germany) << false << ";";
        QTest::newRow("tsv, comma locale") << QLocale(QLocale::German, QLocale::Germany) << true << "\t";
        QTest::newRow("tsv, point locale") << QLocale(QLocale::English, QLocale::UnitedStates) << true << "\t";
    }
    void resultsFile()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, tsv);
        QFETCH(QString, sep);
        QLocale::setDefault(locale);
        const QString path = out.filePath(QStringLiteral("results_%1").arg(QTest::currentDataTag()));
        const QUrl url = QUrl::fromLocalFile(path);
        QVERIFY(tsv ? docs[0]->exportResultsTsv(url) : docs[0]->exportResultsCsv(url));
        const QString text = readText(path);
        QCOMPARE(withoutExportTime(text), header(sep.at(0)) + line(0, sep.at(0)) + footerStart());
        QVERIFY(text.section('\n', -1).startsWith("Exported on "));

        // The data file: the results, a blank block, the document's data, the footer.
        QVERIFY(tsv ? docs[0]->exportDataTsv(url) : docs[0]->exportDataCsv(url));
        const QString data = docs[0]->exportGetDataDocument(sep.at(0).toLatin1());
        QCOMPARE(withoutExportTime(readText(path)),
                 header(sep.at(0)) + line(0, sep.at(0)) + "\n\n\n" + data + footerStart());

        // The merged file around the merged lines of both documents.
        const QString merged = tsv ? docs[0]->exportGetMergeResultsTsv() + docs[1]->exportGetMergeResultsTsv()
                                   : docs[0]->exportGetMergeResultsCsv() + docs[1]->exportGetMergeResultsCsv();
        QCOMPARE(merged, line(0, sep.at(0)) + line(1, sep.at(0)));
        QVERIFY(tsv ? docs[0]->exportMergeResultsTsv(url, merged) : docs[0]->exportMergeResultsCsv(url, merged));
        QCOMPARE(withoutExportTime(readText(path)), header(sep.at(0)) + merged + footerStart());
        QLocale::setDefault(QLocale::c());
    }

    // A name that a spreadsheet would run as a formula is written as text; numbers stay as they are.
    void formulaTextIsQuoted()
    {
        Patient *patient = docs[0]->study()->patient();
        QVERIFY(patient);
        const QString before = patient->first_name();
        patient->set_first_name("=1+1");
        const QString path = out.filePath("formula.csv");
        const bool written = docs[0]->exportResultsCsv(QUrl::fromLocalFile(path));
        patient->set_first_name(before);
        QVERIFY(written);
        const QString text = readText(path);
        QVERIFY2(text.contains(",'=1+1,Maria,"), qPrintable(text));
        QVERIFY2(text.contains("," + QLocale().toString(1.5, 'f', 2) + ","), qPrintable(text));
    }

    // A file that cannot be written fails the export with why, as the operator reads it.
    void fileFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("target"); // in the output folder, unless a URL or an absolute path
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a local file") << "results CSV" << "http://example.org/x.csv" << "not a file on this computer";
        QTest::newRow("folder gone") << "data TSV" << "missing/x.tsv" << "No such file or directory";
        QTest::newRow("name taken by a folder") << "merged CSV" << "" << "could not be written";
        QTest::newRow("name taken by a folder, results") << "results TSV" << "taken" << "could not be written";
        // A full device: the failure shows once the text is flushed.
        if (QFileInfo::exists("/dev/full"))
            QTest::newRow("full disk") << "results CSV" << "/dev/full" << "No space left on device";
    }
    void fileFailures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QVERIFY(QDir(out.path()).mkpath("taken"));
        const QUrl url = target.contains(QLatin1String("://")) ? QUrl(target)
                                                                : QUrl::fromLocalFile(target.startsWith('/') ? target : out.filePath(target));
        bool written = true;
        if (kind == QLatin1String("results CSV"))
            written = docs[0]->exportResultsCsv(url);
        else if (kind == QLatin1String("results TSV"))
            written = docs[0]->exportResultsTsv(url);
        else if (kind == QLatin1String("data TSV"))
            written = docs[0]->exportDataTsv(url);
        else
            written = docs[0]->exportMergeResultsCsv(url, "x");
        QVERIFY(!written);
        QVERIFY2(docs[0]->lastError().contains(reason), qPrintable(docs[0]->lastError()));
        // the next export that works says nothing
        QVERIFY(docs[0]->exportResultsCsv(QUrl::fromLocalFile(out.filePath("fine.csv"))));
        QCOMPARE(docs[0]->lastError(), QString());
    }

    // The documents table's export of a document it has not read: the data file is read, printed
    // and written on a worker, into the same file as the document loaded writes; the document
    // stays unread, and the outcome comes on the window's thread.
    void exportFileOnWorker_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("data CSV") << "exportDataCsv" << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("data TSV") << "exportDataTsv" << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("results CSV") << "exportResultsCsv" << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("results TSV") << "exportResultsTsv" << QLocale(QLocale::German, QLocale::Germany);
    }
    void exportFileOnWorker()
    {
        QFETCH(QString, operation);
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        // A study of its own: the fixture's study keeps its two documents.
        QScopedPointer<StudyEntity> own(rows.newStudy());
        QVERIFY(own->save());
        auto *doc = new SeriesDocument;
        doc->setMeasure(2.25);
        QVariantList samples;
        for (int i = 0; i < 2000; ++i)
            samples << i * 0.125;
        doc->setSamples(samples);
        own->addDocument(doc);
        QVERIFY(doc->save());
        const QString want = out.filePath(QStringLiteral("loaded_%1").arg(operation));
        bool written = false;
        QVERIFY(QMetaObject::invokeMethod(doc, operation.toLatin1().constData(), Q_RETURN_ARG(bool, written),
                                          Q_ARG(QUrl, QUrl::fromLocalFile(want))));
        QVERIFY(written);
        // As the table lists it: not read.
        doc->setSamples({});

        DocumentLoader loader;
        QSignalSpy exported(&loader, &DocumentLoader::exported);
        SeriesDocument::printedOn = nullptr;
        const QString path = out.filePath(QStringLiteral("worker_%1").arg(operation));
        QVERIFY(loader.exportFile(doc, operation, QUrl::fromLocalFile(path)));
        QVERIFY(loader.loading());
        QVERIFY(exported.wait(10000));
        QCOMPARE(exported.first().at(0).value<QObject *>(), doc);
        QVERIFY2(exported.first().at(1).toBool(), qPrintable(loader.errorString()));
        QCOMPARE(loader.errorString(), QString());
        QVERIFY(!loader.loading());
        const QString text = readText(path);
        QVERIFY(text.size() > 100);
        QCOMPARE(withoutExportTime(text), withoutExportTime(readText(want)));
        if (operation.startsWith(QLatin1String("exportData"))) {
            QVERIFY(text.contains(QLatin1String("1999")));
            QVERIFY(SeriesDocument::printedOn && SeriesDocument::printedOn != QThread::currentThread());
        }
        QVERIFY(doc->samples().isEmpty());
    }

    // An export that cannot be made says why; an unknown kind is refused at once.
    void exportFileFailures_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("dataFileGone");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown kind") << "exportPictures" << "x.csv" << false << false << "not known";
        QTest::newRow("not a local file") << "exportDataCsv" << "http://example.org/x.csv" << false << true
                                          << "not a file on this computer";
        QTest::newRow("folder gone") << "exportDataTsv" << "missing/x.tsv" << false << true << "No such file or directory";
        QTest::newRow("data file gone") << "exportDataCsv" << "gone.csv" << true << true
                                        << "The document's data file could not be opened";
    }
    void exportFileFailures()
    {
        QFETCH(QString, operation);
        QFETCH(QString, target);
        QFETCH(bool, dataFileGone);
        QFETCH(bool, started);
        QFETCH(QString, reason);
        QScopedPointer<StudyEntity> own(rows.newStudy());
        QVERIFY(own->save());
        auto *doc = new SeriesDocument;
        doc->setSamples({1.0, 2.0});
        own->addDocument(doc);
        QVERIFY(doc->save());
        if (dataFileGone)
            QVERIFY(QFile::remove(doc->dataFilePath()));
        const QUrl url = target.contains(QLatin1String("://")) ? QUrl(target) : QUrl::fromLocalFile(out.filePath(target));
        DocumentLoader loader;
        QSignalSpy exported(&loader, &DocumentLoader::exported);
        if (!started)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown export"));
        if (dataFileGone)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot open the data file"));
        QCOMPARE(loader.exportFile(doc, operation, url), started);
        if (started) {
            QVERIFY(exported.wait(10000));
            QVERIFY(!exported.first().at(1).toBool());
        }
        QVERIFY2(loader.errorString().contains(reason), qPrintable(loader.errorString()));
        if (url.isLocalFile())
            QVERIFY(!QFileInfo::exists(url.toLocalFile()));
    }

    // A document whose study has no patient: the general values are left out, the file is written.
    void noPatient()
    {
        StudyEntity lone;
        lone.setPluginUUID(FakeModule::Uuid.toString());
        lone.setStudyType(FakeModule::PluginType);
        QVERIFY(lone.save());
        auto *doc = new ColumnsDocument;
        doc->setLabel("alone");
        lone.addDocument(doc);
        QTest::ignoreMessage(QtWarningMsg, "Error creating patient");
        QCOMPARE(doc->exportGetMergeResultsCsv(), QString("0.00,alone\n"));
        QVERIFY(lone.remove());
    }

    void studyExportNames_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("CSV") << "CSV" << "_results.csv";
        QTest::newRow("TSV") << "TSV" << "_results.tsv";
        QTest::newRow("CSVinstant") << "CSVinstant" << "_data.csv";
        QTest::newRow("TSVinstant") << "TSVinstant" << "_data.tsv";
        QTest::newRow("unknown") << "XLS" << "";
    }
    void studyExportNames()
    {
        QFETCH(QString, type);
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        QSignalSpy done(&module, &LMVPluginInterface::studyDocsExportComplete);
        QVERIFY(module.exportDocsStudy(QUrl::fromLocalFile(dir.filePath(study->idLmv())), study, type));
        QVERIFY(done.wait(10000));
        const QStringList written = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        if (suffix.isEmpty()) {
            QCOMPARE(done.at(0).at(0).toString(), QString("Doc ID: D211105033000000\nDoc ID: D211105033000001\n"));
            QVERIFY(written.isEmpty());
        } else {
            QCOMPARE(done.at(0).at(0).toString(), QString());
            QCOMPARE(written, (QStringList{"S211105120000000_D211105033000000" + suffix,
                                           "S211105120000000_D211105033000001" + suffix}));
        }
        // A destination that cannot be written lists every document.
        module.exportDocsStudy(QUrl::fromLocalFile(dir.filePath("missing/x")), study, "CSV");
        QVERIFY(done.wait(10000));
        QCOMPARE(done.at(1).at(0).toString(), QString("Doc ID: D211105033000000\nDoc ID: D211105033000001\n"));
    }

    void merges()
    {
        QSignalSpy one(&module, &LMVPluginInterface::documentMergeComplete);
        QSignalSpy all(&module, &LMVPluginInterface::studyDocsMergeComplete);
        module.mergeDocumentResults(docs[1], "CSV");
        QVERIFY(one.wait(10000));
        QCOMPARE(one.at(0).at(0).toString(), line(1, ','));
        module.mergeDocsStudyResults(study, "TSV");
        QVERIFY(all.wait(10000));
        QCOMPARE(all.at(0).at(0).toString(), line(0, '\t') + line(1, '\t'));
        module.mergeDocsStudyResults(study, "XLS");
        QVERIFY(all.wait(10000));
        QCOMPARE(all.at(1).at(0).toString(), QString());

        // The study's merge looks the tags up for all documents at once: the same texts, in the
        // same order, as each document gives alone; and they are not kept after it.
        TagsQueryFilter tags;
        const int second = FakeArchive::addTag("b second");
        const int first = FakeArchive::addTag("a first");
        QVERIFY(tags.associateTagToDocument(QString::number(first), QString::number(docs[1]->id())));
        QVERIFY(tags.associateTagToDocument(QString::number(second), QString::number(docs[1]->id())));
        module.mergeDocsStudyResults(study, "CSV");
        QVERIFY(all.wait(10000));
        QCOMPARE(all.at(2).at(0).toString(), docs[0]->exportGetMergeResultsCsv() + docs[1]->exportGetMergeResultsCsv());
        QCOMPARE(docs[1]->getTags(), QString("b second a first"));
        tags.removeAssociatedTags(QString::number(docs[1]->id()));
        QCOMPARE(docs[1]->getTags(), QString());
    }

    // A document of the documents table is merged with its study, or the study's patient, not
    // yet loaded: they are made on this thread, owned by the document and the study, and the
    // line is the one the document gives here.
    void mergeOwnsWhatItLoads_data()
    {
        QTest::addColumn<bool>("studyLoaded");
        QTest::newRow("study not loaded") << false;
        QTest::newRow("patient not loaded") << true;
    }
    void mergeOwnsWhatItLoads()
    {
        QFETCH(bool, studyLoaded);
        ColumnsDocument document;
        QVERIFY(document.load(docs[1]->id()));
        if (studyLoaded)
            QVERIFY(document.study());
        QSignalSpy merged(&module, &LMVPluginInterface::documentMergeComplete);
        crossThreadWarnings.storeRelaxed(0);
        previousHandler = qInstallMessageHandler(countCrossThread);
        QVERIFY(module.mergeDocumentResults(&document, "CSV"));
        const bool arrived = merged.wait(10000);
        qInstallMessageHandler(previousHandler);
        QVERIFY(arrived);
        QCOMPARE(crossThreadWarnings.loadRelaxed(), 0);
        QCOMPARE(merged.at(0).at(0).toString(), line(1, ','));
        StudyEntity *own = document.study();
        QVERIFY(own);
        QCOMPARE(own->thread(), QThread::currentThread());
        QCOMPARE(own->parent(), &document);
        Patient *patient = own->patient();
        QVERIFY(patient);
        QCOMPARE(patient->thread(), QThread::currentThread());
        QCOMPARE(patient->parent(), own);
    }

    // A study of documents whose class names the values its results read (none, for the fake
    // document): each line is built from the document's row and a pass over its data file, in a
    // copy; the study's own documents are not reloaded. A document whose data file is damaged
    // is loaded whole as before, so its line is what that load gives, and its file stays as it was.
    void mergeReadsOnlyWhatTheLinesNeed()
    {
        StudyEntity *other = rows.newStudy();
        QVERIFY(other->save());
        QVERIFY(FakeArchive::exec("UPDATE studies SET id_lmv = 'S211105120000001', creation_date = ? WHERE id = ?",
                                  {QDateTime(QDate(2021, 11, 5), QTime(12, 0), Qt::UTC), other->id()}));
        QVERIFY(other->load(other->id()));
        QVariantList samples;
        for (int i = 0; i < 750; ++i)
            samples << 0.5 + i;
        QList<FakeDocument *> fakes;
        for (int i = 0; i < 3; ++i) {
            auto *doc = new FakeDocument;
            doc->setSamples(samples);
            other->addDocument(doc);
            QVERIFY(doc->save());
            QVERIFY(FakeArchive::exec("UPDATE documents SET id_lmv = ?, creation_date = ? WHERE id = ?",
                                      {QStringLiteral("D21110503300001%1").arg(i),
                                       QDateTime(QDate(2021, 11, 5), QTime(3, 30), Qt::UTC), doc->id()}));
            doc->setSamples({}); // what a reload would bring back
            fakes << doc;
        }
        const int tag = FakeArchive::addTag("fast");
        QVERIFY(TagsQueryFilter().associateTagToDocument(QString::number(tag), QString::number(fakes[2]->id())));
        auto expected = [](int i, QChar sep) {
            const QStringList fields{QStringLiteral("D21110503300001%1").arg(i), "Fake document", "4 Nov 2021", "23:30:00",
                                     i == 2 ? "fast" : "", "P210101000000001", "Anna", "Maria", "Rossi", "15 Jun 1970", "",
                                     "S211105120000001", "FakeType", "5 Nov 2021", "08:00:00", ""};
            return fields.join(sep) + sep + "\n";
        };

        QSignalSpy all(&module, &LMVPluginInterface::studyDocsMergeComplete);
        module.mergeDocsStudyResults(other, "CSV");
        QVERIFY(all.wait(10000));
        QCOMPARE(all.at(0).at(0).toString(), expected(0, ',') + expected(1, ',') + expected(2, ','));
        for (FakeDocument *doc : fakes)
            QVERIFY(doc->samples().isEmpty());

        const QString damagedPath = fakes[1]->dataFilePath();
        QFile damaged(damagedPath);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        const QByteArray whole = damaged.readAll();
        QVERIFY(damaged.resize(whole.size() / 2));
        damaged.close();
        module.mergeDocsStudyResults(other, "TSV");
        QVERIFY(all.wait(10000));
        QCOMPARE(all.at(1).at(0).toString(), expected(0, '\t') + expected(1, '\t') + expected(2, '\t'));
        QVERIFY(fakes[0]->samples().isEmpty());
        QVERIFY(!fakes[1]->hasValidData()); // loaded whole, which failed as before
        QVERIFY(fakes[2]->samples().isEmpty());
        QFile after(damagedPath);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), whole.left(whole.size() / 2));
        QVERIFY(other->remove());
        delete other;
    }

    void studiesLogName_data()
    {
        QTest::addColumn<QDateTime>("when");
        const QDateTime utc(QDate(2021, 11, 5), QTime(14, 7, 9, 123), Qt::UTC);
        QTest::newRow("utc") << utc;
        QTest::newRow("local") << utc.toLocalTime();
        QTest::newRow("offset") << utc.toOffsetFromUtc(3600 * 9);
    }
    void studiesLogName()
    {
        QFETCH(QDateTime, when);
        QCOMPARE(LMVPluginInterface::studiesLogFileName(when), QString("exportReport_211105140709123.csv"));
    }
};

QTEST_MAIN(TestDocumentExports)
#include "tst_documentexports.moc"
