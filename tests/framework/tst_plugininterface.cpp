/*
 * Drives a FakeModule through the LMVPluginInterface calls and checks both what they return and
 * what their signals report. The long operations run a job on a worker thread and hand its result
 * back in a completion signal, so a test starts one, lets the event loop run until the signal
 * arrives, then waits a little longer to catch a second one. A refused call returns false and
 * emits nothing, while an accepted call on nothing usable still returns true and reports its
 * failure by signal. Each test builds its own module, so no state passes from one to the next.
 */
#include "FakeModule.h"
#include "StudyEntity.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

// Records the thread of every emission of a signal, so tests can check where it arrived.
class ThreadProbe : public QObject
{
public:
    template <typename Signal>
    ThreadProbe(FakeModule *module, Signal signal)
    {
        // The lambda takes no arguments, which Qt accepts for a signal with any parameters, so one
        // probe class serves signals of different signatures.
        connect(module, signal, this, [this] { threads << QThread::currentThread(); });
    }
    QList<QThread *> threads;
};

class TestPluginInterface : public QObject
{
    Q_OBJECT

private slots:
    void castsByIdentifier()
    {
        FakeModule module;
        QObject *object = &module;
        QCOMPARE(qobject_cast<LMVPluginInterface *>(object), static_cast<LMVPluginInterface *>(&module));
        // The lookup is by string: an identifier that the module does not declare gives null, so
        // this text must stay equal to the one declared for the interface.
        QVERIFY(object->qt_metacast("brivane.lumevia.LMVPlugin"));
        QObject plain;
        QVERIFY(!qobject_cast<LMVPluginInterface *>(&plain));
    }

    void modalitiesOfExtension_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QStringList>("modalities");
        QTest::newRow("avi") << "avi" << QStringList{"FAKE_CINE"};
        QTest::newRow("AVI") << "AVI" << QStringList{"FAKE_CINE"};
        QTest::newRow("png") << "png" << QStringList{"FAKE_IMAGE"};
        // The lists are compared in order, so an extension shared by both modalities must give
        // FAKE_CINE before FAKE_IMAGE. The mixed case of "Dcm" also shows that case is ignored
        // beyond the all-lower and all-upper rows.
        QTest::newRow("dcm in module order") << "Dcm" << QStringList{"FAKE_CINE", "FAKE_IMAGE"};
        QTest::newRow("unknown") << "xyz" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void modalitiesOfExtension()
    {
        QFETCH(QString, ext);
        QFETCH(QStringList, modalities);
        FakeModule module;
        QCOMPARE(module.getPluginModalities(ext), modalities);
        // Checks the two queries against each other. For "avi" FAKE_CINE must answer true and
        // FAKE_IMAGE false; for "xyz" and the empty extension the expected list is empty, so every
        // modality must answer false.
        for (const QString &modality : module.getPluginModalities())
            QCOMPARE(module.modalitySupportsFile(modality, ext), modalities.contains(modality));
    }

    void modalitiesFromQml()
    {
        FakeModule module;
        QStringList result;
        // Called by name, as QML does: the method must be known to the meta-object system and the
        // argument types must match, or invokeMethod returns false at run time with no compile
        // error.
        QVERIFY(QMetaObject::invokeMethod(&module, "getPluginModalities", Q_RETURN_ARG(QStringList, result),
                                          Q_ARG(QString, "avi")));
        QCOMPARE(result, QStringList{"FAKE_CINE"});
        // Starts false so that the final check passes only if the call really wrote its return
        // value.
        bool supports = false;
        QVERIFY(QMetaObject::invokeMethod(&module, "modalitySupportsFile", Q_RETURN_ARG(bool, supports),
                                          Q_ARG(QString, "FAKE_CINE"), Q_ARG(QString, "avi")));
        QVERIFY(supports);
    }

    void baseDefaults()
    {
        FakeModule module;
        QSignalSpy report(&module, &LMVPluginInterface::exportStudyReportComplete);
        QVERIFY(module.getPluginSettings().isEmpty());
        QVERIFY(!module.setPluginSettings({{"a", 1}}));
        QVERIFY(!module.exportStudyReportAvailable());
        QVERIFY(!module.exportStudyReport(nullptr, QUrl::fromLocalFile("/tmp/x.pdf")));
        // Runs the event loop briefly, so that a completion queued by the refused export would be
        // delivered and counted before the check for zero.
        QTest::qWait(20);
        QCOMPARE(report.count(), 0);
        QCOMPARE(module.studyCreationErrorNumber(), 0);
        QCOMPARE(module.studyCreationErrorString(), QString("No error"));
    }

    // Operations on no study, no document or a folder that is no study complete with a failure,
    // once, on the GUI thread.
    void operationsOnNothingFail()
    {
        FakeModule module;
        QSignalSpy create(&module, &LMVPluginInterface::studyCreateComplete);
        QSignalSpy exportDone(&module, &LMVPluginInterface::studyExportComplete);
        QSignalSpy docs(&module, &LMVPluginInterface::studyDocsExportComplete);
        QSignalSpy merge(&module, &LMVPluginInterface::documentMergeComplete);
        QSignalSpy studyMerge(&module, &LMVPluginInterface::studyDocsMergeComplete);
        QSignalSpy import(&module, &LMVPluginInterface::studyImportComplete);
        QSignalSpy report(&module, &LMVPluginInterface::exportStudyReportComplete);
        ThreadProbe probe(&module, &LMVPluginInterface::studyImportComplete);
        const QUrl dir = QUrl::fromLocalFile(QDir::tempPath());

        // Study creation exists; with nobody allowed to write the archive it is refused at once.
        QVERIFY(!module.createStudy(nullptr, QString(), true, false));
        // The number and text of the refusal are read straight after the call, with no event loop
        // in between: they must be set by the time createStudy returns.
        QCOMPARE(module.studyCreationErrorNumber(), 22);
        QVERIFY(module.studyCreationErrorString().contains(QStringLiteral("not allowed")));

        // True here means only that the export was accepted; the missing study shows up later as
        // false in the signal.
        QVERIFY(module.exportStudy(dir, nullptr));
        QTRY_COMPARE(exportDone.count(), 1);
        QCOMPARE(exportDone.at(0).at(0).toBool(), false);

        QVERIFY(module.exportDocsStudy(dir, nullptr, "CSV"));
        QTRY_COMPARE(docs.count(), 1);
        // This signal carries text instead of a bool, and the failure is recognised by the text
        // not being empty.
        QVERIFY(!docs.at(0).at(0).toString().isEmpty());

        QVERIFY(module.mergeDocumentResults(nullptr, "CSV"));
        QTRY_COMPARE(merge.count(), 1);
        QVERIFY(module.mergeDocsStudyResults(nullptr, "CSV"));
        QTRY_COMPARE(studyMerge.count(), 1);

        // Overwriting needs a readable folder before anything starts.
        QVERIFY(!module.importStudy(dir, true));
        // Without overwriting, the same folder is accepted and the failure comes through the
        // signal as -1 in place of a study number.
        QVERIFY(module.importStudy(dir, false));
        QTRY_COMPARE(import.count(), 1);
        QCOMPARE(import.at(0).at(0).toInt(), -1);
        // Comparing with a one-element list checks two things at once: the handler ran exactly
        // once, and on the thread of the test.
        QCOMPARE(probe.threads, QList<QThread *>{QThread::currentThread()});
        QVERIFY(!module.checkImportStudyUnique(dir));

        QDir work;
        module.generateReport("/tmp/out.pdf", "t.xhtml", "s.css", "img", work, {});
        QTRY_COMPARE(report.count(), 1);
        QCOMPARE(report.at(0).at(0).toBool(), false);

        // QTRY_COMPARE returns as soon as a count reaches 1, so a duplicate arriving later would
        // go unseen. This wait gives it time to arrive before the counts are checked again.
        QTest::qWait(50);
        QCOMPARE(exportDone.count(), 1);
        QCOMPARE(docs.count(), 1);
        QCOMPARE(merge.count(), 1);
        QCOMPARE(studyMerge.count(), 1);
        QCOMPARE(import.count(), 1);
        QCOMPARE(create.count(), 0);
    }

    void eachGroupCompletesOnceOnGuiThread_data()
    {
        // The number selects the switch case and also indexes the list of expected results at the
        // end, so rows, cases and list must keep the same order.
        QTest::addColumn<int>("group");
        QTest::newRow("create") << 0;
        QTest::newRow("export") << 1;
        QTest::newRow("import") << 2;
        QTest::newRow("docs export") << 3;
        QTest::newRow("document merge") << 4;
        QTest::newRow("study merge") << 5;
    }
    void eachGroupCompletesOnceOnGuiThread()
    {
        QFETCH(int, group);
        FakeModule module;
        QThread *worker = nullptr;
        // Holds `worker` by reference. The jobs below copy this lambda with [=], but the copies
        // still write to the same local variable, which is read only after the result has arrived.
        auto work = [&worker] {
            worker = QThread::currentThread();
            QThread::msleep(30);
        };
        QList<QThread *> threads;
        QVariantList results;
        // Takes a QVariant so that the bool, int and QString results of the different signals all
        // land in one list.
        auto record = [&](const QVariant &v) {
            threads << QThread::currentThread();
            results << v;
        };
        switch (group) {
        case 0:
            connect(&module, &LMVPluginInterface::studyCreateComplete, this, [&](bool r) { record(r); });
            module.startStudyCreation([=] { work(); return true; });
            break;
        case 1:
            connect(&module, &LMVPluginInterface::studyExportComplete, this, [&](bool r) { record(r); });
            module.startStudyExport([=] { work(); return true; });
            break;
        case 2:
            connect(&module, &LMVPluginInterface::studyImportComplete, this, [&](int r) { record(r); });
            module.startStudyImport([=] { work(); return 42; });
            break;
        case 3:
            connect(&module, &LMVPluginInterface::studyDocsExportComplete, this, [&](QString r) { record(r); });
            module.startDocsExport([=] { work(); return QString("docs"); });
            break;
        case 4:
            connect(&module, &LMVPluginInterface::documentMergeComplete, this, [&](QString r) { record(r); });
            module.startDocumentMerge([=] { work(); return QString("doc merge"); });
            break;
        case 5:
            connect(&module, &LMVPluginInterface::studyDocsMergeComplete, this, [&](QString r) { record(r); });
            module.startDocsMerge([=] { work(); return QString("study merge"); });
            break;
        }
        QTRY_COMPARE(results.size(), 1);
        QTest::qWait(50);
        QCOMPARE(results.size(), 1);
        QCOMPARE(threads.at(0), QThread::currentThread());
        // A null `worker` would mean that the job never ran; one equal to the current thread would
        // mean that it ran inside the start call and blocked the caller.
        QVERIFY(worker && worker != QThread::currentThread());
        // Indexed by group: import is group 2, so its job's 42 must come back unchanged.
        const QVariantList expected{true, true, 42, "docs", "doc merge", "study merge"};
        QCOMPARE(results.at(0), expected.at(group));
    }

    // exportStudy during a running creation waits for it; only the export completes.
    void exportWhileCreationRuns()
    {
        FakeModule module;
        QSignalSpy create(&module, &LMVPluginInterface::studyCreateComplete);
        QSignalSpy exportDone(&module, &LMVPluginInterface::studyExportComplete);
        QAtomicInt creationDone;
        // The flag is set only after the 150 ms sleep. An exportStudy that returned without
        // waiting would leave it at 0 when it is read right after the call. It is atomic because
        // the job writes it on another thread.
        module.startStudyCreation([&creationDone] {
            QThread::msleep(150);
            creationDone.storeRelease(1);
            return true;
        });
        QElapsedTimer timer;
        timer.start();
        QVERIFY(module.exportStudy(QUrl::fromLocalFile(QDir::tempPath()), nullptr));
        QCOMPARE(creationDone.loadAcquire(), 1); // the call blocked until the creation ended
        QTRY_COMPARE(exportDone.count(), 1);
        // Leaves time for a late completion of the creation, which must not appear although its
        // job ran to the end and returned true.
        QTest::qWait(100);
        QCOMPARE(exportDone.count(), 1);
        QCOMPARE(exportDone.at(0).at(0).toBool(), false);
        QCOMPARE(create.count(), 0);
    }

    void secondMergeReplacesFirst()
    {
        FakeModule module;
        QSignalSpy merge(&module, &LMVPluginInterface::documentMergeComplete);
        QSignalSpy studyMerge(&module, &LMVPluginInterface::studyDocsMergeComplete);
        module.startDocumentMerge([] { QThread::msleep(50); return QString("first"); });
        // Started while the first job is normally still in its 50 ms sleep. Only the result of
        // this one may be reported.
        module.startDocumentMerge([] { QThread::msleep(50); return QString("second"); });
        QTRY_COMPARE(merge.count(), 1);
        // Longer than either job, so a leftover signal from the first merge would have arrived by
        // the time the count is checked again.
        QTest::qWait(100);
        QCOMPARE(merge.count(), 1);
        QCOMPARE(merge.at(0).at(0).toString(), QString("second"));
        QCOMPARE(studyMerge.count(), 0);
    }

    // Different groups do not wait for each other.
    void groupsRunSideBySide()
    {
        FakeModule module;
        QSemaphore release;
        QSignalSpy docs(&module, &LMVPluginInterface::studyDocsExportComplete);
        QSignalSpy import(&module, &LMVPluginInterface::studyImportComplete);
        // This job stays blocked until the test releases the semaphore. If the import waited for
        // it, the import's signal could not come and the check below would time out.
        module.startDocsExport([&release] {
            release.acquire();
            return QString();
        });
        module.startStudyImport([] { return 7; });
        QTRY_COMPARE(import.count(), 1);
        QCOMPARE(import.at(0).at(0).toInt(), 7);
        QCOMPARE(docs.count(), 0);
        // Must come before the wait for the docs signal, as the job cannot finish without it.
        release.release();
        QTRY_COMPARE(docs.count(), 1);
        // The job returned a null QString; Qt compares null and empty strings as equal, so this
        // holds for either form.
        QCOMPARE(docs.at(0).at(0).toString(), QString(""));
    }

    void currentStudy()
    {
        FakeModule module;
        QSignalSpy changed(&module, &LMVPluginInterface::currentStudyChanged);
        // Both studies start with this parent, so the parent checks below show that
        // setCurrentStudy takes a study over from its previous owner.
        QObject owner;
        auto *first = new StudyEntity(&owner);
        auto *second = new StudyEntity(&owner);
        module.setCurrentStudy(first);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(module.currentStudy(), first);
        QCOMPARE(first->parent(), &module);
        // Setting the study that is already current must not emit the signal, so the count stays
        // at 1.
        module.setCurrentStudy(first);
        QCOMPARE(changed.count(), 1);
        module.setCurrentStudy(second);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(first->parent(), nullptr); // released, not deleted
        QCOMPARE(second->parent(), &module);
        qRegisterMetaType<StudyEntity *>("StudyEntity*"); // as the library's registration does
        QCOMPARE(module.property("currentStudy").value<StudyEntity *>(), second);
        module.setCurrentStudy(nullptr);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(second->parent(), nullptr);
        QVERIFY(!module.currentStudy());
        // Once released, the studies have no parent: neither the module nor `owner` will delete
        // them, so the test has to.
        delete first;
        delete second;
    }

    void studiesLogFile()
    {
        FakeModule module;
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("multi/study1"));
        const QString data = "row1\nrow2\n";
        // The two calls differ only in the last flag, and together they must leave exactly one log
        // in the study's folder and one in its parent.
        QVERIFY(module.exportStudiesLog(QUrl::fromLocalFile(dir.filePath("multi/study1")), data, true));
        QVERIFY(module.exportStudiesLog(QUrl::fromLocalFile(dir.filePath("multi/study1")), data, false));
        for (const QString &folder : {QString("multi"), QString("multi/study1")}) {
            const QStringList logs = QDir(dir.filePath(folder)).entryList({"exportReport_*.csv"}, QDir::Files);
            QCOMPARE(logs.size(), 1);
            QVERIFY(QRegularExpression("^exportReport_\\d{15}\\.csv$").match(logs.first()).hasMatch());
            QFile file(QDir(dir.filePath(folder)).filePath(logs.first()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The whole content is compared: the header comes first, then the rows exactly as
            // passed in, with nothing added between or after them.
            QCOMPARE(QString::fromUtf8(file.readAll()), StudyEntity::exportLogGetHeader() + data);
        }
        // The folder does not exist, and the call has to report that by returning false.
        QVERIFY(!module.exportStudiesLog(QUrl::fromLocalFile(dir.filePath("missing/x")), data, false));
    }

    void abortFlag()
    {
        FakeModule module;
        QVERIFY(!module.isAborted());
        module.processAborted();
        QVERIFY(module.isAborted());
    }
};

// QTEST_MAIN supplies the application object that the queued signals and timed waits rely on. The
// moc include after it is needed because the Q_OBJECT classes are defined in a source file, not a
// header.
QTEST_MAIN(TestPluginInterface)
#include "tst_plugininterface.moc"
