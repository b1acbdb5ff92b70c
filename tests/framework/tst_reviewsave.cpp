// A review's save of every document type of both analysis modules, the document read as a review
// opened from the archive reads it: the study loaded with its document rows, the data file read
// on the background reader. The document keeps its creator and creation date, names the operator
// who saved it as its last modifier, stays in the archive's documents list, and its report names
// both operators (before a save too). Each module is loaded from its library as the program loads
// it; the report's page is kept as filled instead of printed.
#include "DocumentLoader.h"
#include "DocumentQueryFilter.h"
#include "DocumentSamples.h"
#include "FakeArchive.h"
#include "LMVPluginInterface.h"
#include "LMVRegistration.h"
#include "ReportGenerator.h"
#include "StudyEntity.h"

#include <QPluginLoader>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The instant is given in UTC and lies well before the test runs. A save that put the current time
// in its place, or that read it back as local time on a machine outside UTC, would no longer
// compare equal.
const QDateTime kCreated(QDate(2021, 11, 5), QTime(3, 30), Qt::UTC);

// The text of the report's value after a label ("Created By", "Last Modified By").
QString reportValue(const QString &page, const QString &label)
{
    // The label is escaped because it is plain text, not a pattern. The value is what stands
    // between the opening tag of the next "value" span and the following "<", so nothing but white
    // space may separate the two spans.
    const QRegularExpression value(QRegularExpression::escape(label)
                                   + QStringLiteral("\\s*</span>\\s*<span class=\"value\">([^<]*)<"));
    // Without a match captured(1) is empty, so a label missing from the page fails the caller's
    // comparison. simplified() trims the value and folds line breaks inside it to single spaces.
    return value.match(page).captured(1).simplified();
}
} // namespace

// Each data row stores a document as the creator, switches archive->userId to the modifier, may
// copy the study or document, loads it through DocumentLoader and may save it. The database row,
// the object in memory, the documents list and the report are then compared with the same expected
// operators.
class TestReviewSave : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    QPluginLoader carotidLoader{QStringLiteral(LMV_ORVELLA_PLUGIN_FILE)};
    QPluginLoader fmdLoader{QStringLiteral(LMV_TESMIRA_PLUGIN_FILE)};
    QList<LMVPluginInterface *> plugins;
    // Row ids of the fixtures shared by the data rows. They stay -1 until initTestCase() stores
    // the rows, and it requires each of them to be above 0.
    int patient = -1;
    int institute = -1;
    int creator = -1;
    int modifier = -1;
    int tag = -1;
    // Receives both the reports and the exported study folders. The directory is deleted with the
    // test object.
    QTemporaryDir reports;

    static LMVPluginInterface *pluginOf(QPluginLoader &loader)
    {
        QObject *root = loader.instance();
        // qt_metacast() finds the interface by its IID string and returns an untyped pointer, null
        // when the root object does not know that IID. The cast is right only because this IID
        // stands for LMVPluginInterface.
        return root ? static_cast<LMVPluginInterface *>(root->qt_metacast(LMVPluginInterface_iid)) : nullptr;
    }

    LMVPluginInterface *pluginFor(const QString &type) const
    {
        for (LMVPluginInterface *plugin : plugins)
            if (plugin->getPluginDocumentTypes().contains(type))
                return plugin;
        return nullptr;
    }

    // A study with one document of the type, made and saved by the creator; its creation date fixed.
    int storeDocument(LMVPluginInterface *plugin, const QString &type, int *studyId)
    {
        // Set before the first save, because the stored last modifier has to be the creator: the
        // "stored" rows without a save expect exactly that.
        archive->userId = creator;
        StudyEntity study;
        study.setPluginUUID(plugin->getPluginUUID().toString());
        study.setStudyType(plugin->getPluginType());
        study.setPatientId(patient);
        study.setInstituteId(institute);
        study.setCreatorId(creator);
        // A failed step returns -1 and leaves *studyId alone. The caller's check for an id above 0
        // turns it into a test failure.
        if (!study.save())
            return -1;
        StudyDocument *document = plugin->createPluginStudyDocument(type);
        if (!document)
            return -1;
        fill(document);
        document->setCreatorId(creator); // as the analysis screens do
        study.addDocument(document);
        if (!document->save())
            return -1;
        // Written straight into the row after the save, so the expected date is known beforehand
        // and differs from the time of the test's own saves.
        FakeArchive::exec("UPDATE documents SET creation_date = ? WHERE id = ?", {kCreated, document->id()});
        *studyId = study.id();
        return document->id();
    }

    // The page the document's report prints.
    QString reportPage(StudyDocument *document, const QString &name)
    {
        const QString path = reports.filePath(name + ".pdf");
        // The spy has to exist before the export starts. wait() counts only signals that arrive
        // while it runs, so the report is expected to finish later, from the event loop.
        QSignalSpy done(document, &StudyDocument::exportReportComplete);
        // A refused export, 30 seconds without a signal and a signal reporting failure all give
        // the same text. It holds no label, so reportValue() finds nothing in it and the
        // comparison fails.
        if (!document->exportReport(QUrl::fromLocalFile(path)) || !done.wait(30000) || !done.at(0).at(0).toBool())
            return QStringLiteral("(no report)");
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        LMVCommon::registerTypes(nullptr);
        archive = new FakeArchive;
        QVERIFY(archive->ok());
        QVERIFY(reports.isValid());
        for (QPluginLoader *loader : {&carotidLoader, &fmdLoader}) {
            LMVPluginInterface *plugin = pluginOf(*loader);
            QVERIFY2(plugin, qPrintable(loader->errorString()));
            FakeArchive::registerPlugin(plugin->getPluginUUID().toString(), plugin->getPluginName());
            plugins << plugin;
        }
        patient = FakeArchive::addPatient("P210101000000001", "Anna", "Rossi", QDate(1970, 6, 15));
        institute = FakeArchive::addInstitute("Clinic");
        creator = FakeArchive::addOperator("ckreutzer", "Carla", "Kreutzer");
        modifier = FakeArchive::addOperator("mmodestini", "Mario", "Modestini");
        tag = FakeArchive::addTag("left, proximal");
        // A failed check in initTestCase() makes Qt Test skip the test functions, so these can use
        // the ids and the plugin list without checking them again.
        QVERIFY(patient > 0 && institute > 0 && creator > 0 && modifier > 0 && tag > 0);
        ReportGenerator::setWriterLibraryForTesting(QStringLiteral(LMV_PAGE_COPY_WRITER));
    }
    void cleanupTestCase()
    {
        ReportGenerator::setWriterLibraryForTesting(QString());
        delete archive;
    }

    void keepsItsCreator_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("origin");
        // Five types with three actions on the stored document and two kinds of copy make 25 rows.
        // The row's tag, such as "IMT, duplicated, save", also names its report and its export
        // folder, so tags must stay distinct and free of slashes.
        for (const char *type : {"IMT", "Plaque", "StiffnessAndIMT", "FMD", "Vasodilation"}) {
            for (const char *action : {"none", "save", "save with tags"})
                QTest::addRow("%s, %s", type, action) << QString(type) << QString(action) << QString("stored");
            // A copy made by the other operator, and a study folder exported and imported by the
            // other operator: each document's first save made its creator and creation date.
            for (const char *origin : {"duplicated", "imported"})
                QTest::addRow("%s, %s, save", type, origin) << QString(type) << QString("save") << QString(origin);
        }
    }
    void keepsItsCreator()
    {
        QFETCH(QString, type);
        QFETCH(QString, action);
        QFETCH(QString, origin);
        LMVPluginInterface *plugin = pluginFor(type);
        QVERIFY(plugin);
        int studyId = -1;
        int id = storeDocument(plugin, type, &studyId);
        QVERIFY(id > 0);

        // From here on the other operator is at work: the copy, the import and the save under test
        // all run as the modifier.
        archive->userId = modifier;
        if (origin == "duplicated") {
            StudyEntity study;
            QVERIFY(study.loadWithFactory(plugin, studyId));
            QVERIFY2(study.duplicateDoc(plugin, id), qPrintable(study.lastError()));
            // The copy is taken from the end of the list, where duplicateDoc() is expected to put
            // it. The rest of the test then follows the copy instead of the original.
            id = study.documentList().last()->id();
        } else if (origin == "imported") {
            StudyEntity study;
            QVERIFY(study.loadWithFactory(plugin, studyId));
            const QString folder = reports.filePath(QTest::currentDataTag());
            QSignalSpy exported(plugin, &LMVPluginInterface::studyExportComplete);
            QVERIFY(plugin->exportStudy(QUrl::fromLocalFile(folder), &study));
            QVERIFY(exported.wait(30000));
            QVERIFY(exported.at(0).at(0).toBool());
            QSignalSpy imported(plugin, &LMVPluginInterface::studyImportComplete);
            QVERIFY(plugin->importStudy(QUrl::fromLocalFile(folder), false));
            QVERIFY(imported.wait(30000));
            studyId = imported.at(0).at(0).toInt();
            QVERIFY(studyId > 0);
            // One document was stored in the exported study, so the imported study has one row to
            // find. The original study is still in the archive, hence the query by the new study
            // id.
            id = FakeArchive::value("SELECT id FROM documents WHERE study_id = ?", {studyId}).toInt();
        }
        QVERIFY(id > 0);
        // What the document's first save stored.
        const QDateTime created = origin == "stored"
            ? kCreated
            : LMVModel::utcFromColumn(FakeArchive::value("SELECT creation_date FROM documents WHERE id = ?", {id}));
        QVERIFY(created.isValid());
        QCOMPARE(FakeArchive::value("SELECT creator_id FROM documents WHERE id = ?", {id}).toInt(), creator);
        // A copy keeps the original's creator although the modifier made it, but its last modifier
        // is already the modifier before the save under test.
        const int firstModifier = origin == "stored" ? creator : modifier;
        StudyEntity study;
        QVERIFY(study.loadWithFactory(plugin, studyId));
        StudyDocument *document = study.getDocumentFromId(id);
        QVERIFY(document);
        DocumentLoader loader;
        QSignalSpy loaded(&loader, &DocumentLoader::loaded);
        QVERIFY(loader.load(document));
        QVERIFY(loaded.wait(30000));
        QVERIFY2(loaded.at(0).at(1).toBool(), qPrintable(loader.errorString()));

        int lastModifier = firstModifier;
        if (action != "none") {
            const bool saved = action == "save" ? document->save() : document->saveWithTags({tag});
            QVERIFY2(saved, qPrintable(document->lastError()));
            lastModifier = modifier;
        }
        // The row is read directly as well as through the object below, so neither a value changed
        // only in memory nor one changed only in the archive passes.
        const QList<QVariantList> row =
            FakeArchive::rows("SELECT creator_id, creation_date, last_modifier_id FROM documents WHERE id = ?", {id});
        QCOMPARE(row.size(), 1);
        QCOMPARE(row.at(0).at(0).toInt(), creator);
        QCOMPARE(LMVModel::utcFromColumn(row.at(0).at(1)), created);
        QCOMPARE(row.at(0).at(2).toInt(), lastModifier);
        QCOMPARE(document->creator_id(), creator);
        QCOMPARE(document->creation_date(), created);
        QCOMPARE(document->last_modifier_id(), lastModifier);
        QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM documents_tags WHERE document_id = ?", {id}).toInt(),
                 action == "save with tags" ? 1 : 0);

        DocumentQueryFilter documents;
        // Searching for the document's own number must give exactly one entry. The list shows the
        // last name first ("Kreutzer, Carla"), whereas the report shows the first name first
        // ("Carla Kreutzer").
        documents.setConditions({QVariantMap{{"data_type", "custom"}, {"pattern", document->idLmv()}}});
        QCOMPARE(documents.count(), 1);
        QCOMPARE(documents.get(0).value("document_id").toInt(), id);
        QCOMPARE(documents.get(0).value("doc_creator_fullname").toString(), QString("Kreutzer, Carla"));

        const QString page = reportPage(document, QTest::currentDataTag());
        QCOMPARE(reportValue(page, "Created By"), QString("Carla Kreutzer"));
        QCOMPARE(reportValue(page, "Last Modified By"),
                 lastModifier == modifier ? QString("Mario Modestini") : QString("Carla Kreutzer"));
    }
};

QTEST_MAIN(TestReviewSave)
#include "tst_reviewsave.moc"
