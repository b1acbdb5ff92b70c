// Merged results of the two analysis modules' documents (carotid IMT, plaque and stiffness; FMD
// and GTN), each module loaded from its library the way the program loads it: a study per module,
// every stored value filled, saved, then loaded back as the archive screen loads it (documents
// with their rows only) and merged. The merged CSV and TSV texts are compared byte for byte with
// the fixtures beside this file and with the lines of the documents loaded whole; a damaged data
// file gives the line its whole load gives and is left as it was. Runs with TZ=America/New_York.
#include "DocumentSamples.h"
#include "FakeArchive.h"
#include "LMVGraphValues.h"
#include "LMVPluginInterface.h"
#include "LMVRegistration.h"
#include "PlaqueData.h"
#include "RectExt.h"
#include "StudyDocument.h"
#include "StudyEntity.h"
#include "TagsQueryFilter.h"
#include "TimedList.h"

#include <QImage>
#include <QLocale>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QtTest>

namespace {

QString fixture(const QString &name)
{
    QFile file(qEnvironmentVariable("LMV_TEST_SOURCE_DIR") + "/tests/framework/" + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestDocumentMerge : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    QPluginLoader carotidLoader{QStringLiteral(LMV_ORVELLA_PLUGIN_FILE)};
    QPluginLoader fmdLoader{QStringLiteral(LMV_TESMIRA_PLUGIN_FILE)};
    LMVPluginInterface *carotid = nullptr;
    LMVPluginInterface *fmd = nullptr;
    int carotidStudy = -1;
    int fmdStudy = -1;

    static LMVPluginInterface *pluginOf(QPluginLoader &loader)
    {
        QObject *root = loader.instance();
        return root ? static_cast<LMVPluginInterface *>(root->qt_metacast(LMVPluginInterface_iid)) : nullptr;
    }

    // A study of the module with one document of each of its types, saved with fixed identifiers
    // and dates; one tag on the first document.
    int makeStudy(LMVPluginInterface *plugin, int patient, const QString &studyId, int tag)
    {
        StudyEntity study;
        study.setPluginUUID(plugin->getPluginUUID().toString());
        study.setStudyType(plugin->getPluginType());
        study.setPatientId(patient);
        if (!study.save())
            return -1;
        FakeArchive::exec("UPDATE studies SET id_lmv = ?, creation_date = ? WHERE id = ?",
                          {studyId, QDateTime(QDate(2021, 11, 5), QTime(12, 0), Qt::UTC), study.id()});
        int n = 0;
        for (const QString &type : plugin->getPluginDocumentTypes()) {
            StudyDocument *document = plugin->createPluginStudyDocument(type);
            if (!document)
                return -1;
            fill(document);
            study.addDocument(document);
            if (!document->save())
                return -1;
            FakeArchive::exec("UPDATE documents SET id_lmv = ?, creation_date = ? WHERE id = ?",
                              {QStringLiteral("D2111050330000%1%2").arg(studyId.right(1)).arg(n),
                               QDateTime(QDate(2021, 11, 5), QTime(3, 30, n), Qt::UTC), document->id()});
            if (n++ == 0)
                TagsQueryFilter().associateTagToDocument(QString::number(tag), QString::number(document->id()));
        }
        return study.id();
    }

    // The study as the archive screen loads it: documents with their rows, not their data.
    static StudyEntity *loaded(LMVPluginInterface *plugin, int id)
    {
        auto *study = new StudyEntity;
        if (!study->loadWithFactory(plugin, id)) {
            delete study;
            return nullptr;
        }
        return study;
    }

    static QString merge(LMVPluginInterface *plugin, StudyEntity *study, const QString &type)
    {
        QSignalSpy done(plugin, &LMVPluginInterface::studyDocsMergeComplete);
        plugin->mergeDocsStudyResults(study, type);
        return done.wait(30000) ? done.at(0).at(0).toString() : QStringLiteral("(no merge)");
    }

    // The lines as each document gives them once loaded whole.
    static QString wholeLoadLines(StudyEntity *study, const QString &type)
    {
        QString text;
        for (StudyDocument *document : study->documentList()) {
            document->load(-1);
            text += type == "CSV" ? document->exportGetMergeResultsCsv() : document->exportGetMergeResultsTsv();
        }
        return text;
    }

private slots:
    void initTestCase()
    {
        LMVCommon::registerTypes(nullptr);
        archive = new FakeArchive;
        QVERIFY(archive->ok());
        carotid = pluginOf(carotidLoader);
        fmd = pluginOf(fmdLoader);
        QVERIFY2(carotid, qPrintable(carotidLoader.errorString()));
        QVERIFY2(fmd, qPrintable(fmdLoader.errorString()));
        for (LMVPluginInterface *plugin : {carotid, fmd})
            FakeArchive::registerPlugin(plugin->getPluginUUID().toString(), plugin->getPluginName());
        const int patient = FakeArchive::addPatient("P210101000000001", "Anna", "Rossi", QDate(1970, 6, 15), "Maria");
        const int tag = FakeArchive::addTag("left, proximal");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        carotidStudy = makeStudy(carotid, patient, "S211105120000001", tag);
        fmdStudy = makeStudy(fmd, patient, "S211105120000002", tag);
        QVERIFY(carotidStudy > 0 && fmdStudy > 0);
    }
    void cleanupTestCase()
    {
        QLocale::setDefault(QLocale::c());
        delete archive;
    }

    void bothModules_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("CSV") << "CSV";
        QTest::newRow("TSV") << "TSV";
    }
    void bothModules()
    {
        QFETCH(QString, type);
        QScopedPointer<StudyEntity> carotids(loaded(carotid, carotidStudy));
        QScopedPointer<StudyEntity> fmds(loaded(fmd, fmdStudy));
        QVERIFY(carotids && fmds);
        QCOMPARE(carotids->documentList().size(), 3);
        QCOMPARE(fmds->documentList().size(), 2);
        const QString merged = merge(carotid, carotids.data(), type) + merge(fmd, fmds.data(), type);
        QCOMPARE(merged, fixture(QStringLiteral("merge_both_modules.%1").arg(type.toLower())));
        // Every class named what its line reads: no document of the study was loaded whole (the
        // stored pictures are not there).
        for (StudyDocument *document : carotids->documentList() + fmds->documentList())
            QVERIFY2(document->picture().value<QImage>().isNull(), qPrintable(document->getDocumentType()));
        QCOMPARE(merged, wholeLoadLines(carotids.data(), type) + wholeLoadLines(fmds.data(), type));
        for (StudyDocument *document : carotids->documentList() + fmds->documentList())
            QVERIFY(!document->picture().value<QImage>().isNull());
    }

    void damagedDataFile()
    {
        QScopedPointer<StudyEntity> fmds(loaded(fmd, fmdStudy));
        QVERIFY(fmds);
        const QString path = fmds->documentList().first()->dataFilePath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        file.close();
        const QByteArray cut = whole.left(whole.size() / 2); // in the middle of the series
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(cut);
        file.close();

        const QString merged = merge(fmd, fmds.data(), "CSV");
        QScopedPointer<StudyEntity> again(loaded(fmd, fmdStudy));
        QCOMPARE(merged, wholeLoadLines(again.data(), "CSV"));
        // The damage shows: the values after it are missing from the first line.
        QVERIFY(merged.section('\n', 0, 0) != fixture("merge_both_modules.csv").section('\n', 3, 3));
        QCOMPARE(merged.section('\n', 1, 1), fixture("merge_both_modules.csv").section('\n', 4, 4));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), cut);
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(whole);
    }
};

QTEST_MAIN(TestDocumentMerge)
#include "tst_documentmerge.moc"
