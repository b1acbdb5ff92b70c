// FMD and GTN documents read as the documents table and the review read them: a row reads the
// results and the picture only and gives the preview a whole read gives; a whole read on a worker
// gives the document every value it stored, byte for byte; a damaged or foreign data file is
// refused with a reason and leaves the document as it was.
#include "../study/StudyFixture.h"

#include "DocumentLoader.h"
#include "FMDSeries.h"
#include "LMVFMDDocumentFMD.h"
#include "LMVFMDDocumentGTN.h"
#include "LMVStream.h"
#include "RectExt.h"

#include <QImage>
#include <QSignalSpy>
#include <QThread>

namespace {

using fmdtest::series;

constexpr double Fps = 30;
constexpr int Frames = 20 * 30;

// A frame's wall contours: two walls of `points` points, whole pixels or not.
QVariantList contour(int frame, int points, bool whole)
{
    QVariantList list;
    for (int wall = 0; wall < 2; ++wall)
        for (int i = 0; i < points; ++i)
            list << QPointF(40 + i + (whole ? 0 : 0.25), 100 + wall * 80 + (frame + i) % 7 + (whole ? 0 : 0.5));
    return list;
}

QByteArray bytesOf(const StudyDocument& doc)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    storage::prepareStream(out);
    out << doc;
    return bytes;
}

enum Contours { NoContours, WholeContours, FractionalContours };

// An examination with its series, and with contours, regions and calibration lines per frame.
void fill(StudyDocument* doc, Contours contours, bool gtn)
{
    QVERIFY(doc->setProperty("baselineDuration", 5.0));
    if (!gtn)
        QVERIFY(doc->setProperty("ischemiaDuration", 5.0));
    QVERIFY(doc->setProperty("vasodilationDuration", 10.0));
    auto mean = [](double t) { return t < 10 ? 4.0 : 4.0 + (t - 10) * 0.02; };
    for (const char* name : {"meanDiameter", "instantDiameter", "shearPositive", "velocityPositive"})
        QVERIFY(doc->setProperty(name, QVariant::fromValue(series(Fps, Frames, mean))));
    QVERIFY(doc->setProperty("dopplerEnabled", true));
    QVERIFY(doc->setProperty("calibrationValue", 12.5));
    QVERIFY(doc->setProperty("systolicPressure", 125));
    if (contours != NoContours) {
        TimedList points, rois, lines;
        points.setFps(Fps);
        rois.setFps(Fps);
        lines.setFps(Fps);
        for (int f = 0; f < Frames; ++f) {
            points.append(f % 50 == 7 ? QVariant() : QVariant(contour(f, 150, contours == WholeContours)));
            rois.append(QVariant::fromValue(RectExt(30, 90, 200, 120, 0)));
            lines.append(QVariantMap{{"x1", 10}, {"y1", 20}, {"x2", 10}, {"y2", 145}, {"value", 10}});
        }
        QVERIFY(doc->setProperty("pointsDiameter", QVariant::fromValue(points)));
        QVERIFY(doc->setProperty("pointsDoppler", QVariant::fromValue(points)));
        QVERIFY(doc->setProperty("roisDiameter", QVariant::fromValue(rois)));
        QVERIFY(doc->setProperty("calibrationLines", QVariant::fromValue(lines)));
    }
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(20, 120, 200));
    doc->setPicture(QVariant::fromValue(picture));
    QVERIFY(QMetaObject::invokeMethod(doc, "computeAlerts"));
    QVERIFY(QMetaObject::invokeMethod(doc, "computeImplicitValues"));
    QVERIFY(QMetaObject::invokeMethod(doc, "computeResults"));
}

StudyDocument* makeDocument(bool gtn)
{
    if (gtn)
        return new LMVFMDDocumentGTN;
    return new LMVFMDDocumentFMD;
}

} // namespace

class TestTesmiraDocLoad : public QObject
{
    Q_OBJECT

    FakeArchive* archive = nullptr;
    StudyRows rows;
    QScopedPointer<StudyEntity> study;

    // A stored document of the case's kind; null on failure.
    StudyDocument* stored(Contours contours, bool gtn, bool empty)
    {
        StudyDocument* doc = makeDocument(gtn);
        doc->setCreatorId(rows.creator);
        if (!empty)
            fill(doc, contours, gtn);
        study->addDocument(doc);
        return doc->save() ? doc : nullptr;
    }

private slots:
    void initTestCase()
    {
        archive = openArchiveWithRows(rows);
        QVERIFY(archive->ok());
        study.reset(rows.makeStudy());
        QVERIFY(study->id() != -1);
    }
    void cleanupTestCase()
    {
        study.reset();
        delete archive;
    }

    void documents_data()
    {
        QTest::addColumn<int>("contours");
        QTest::addColumn<bool>("gtn");
        QTest::addColumn<bool>("empty");
        QTest::newRow("FMD with whole-pixel contours") << int(WholeContours) << false << false;
        QTest::newRow("FMD with sub-pixel contours") << int(FractionalContours) << false << false;
        QTest::newRow("FMD without contours") << int(NoContours) << false << false;
        QTest::newRow("GTN with contours") << int(WholeContours) << true << false;
        QTest::newRow("FMD saved empty") << int(NoContours) << false << true;
    }

    // The row read takes no per-frame value and gives the whole read's preview, results and
    // picture; the whole read, on a worker, gives back every stored value.
    void documents()
    {
        QFETCH(int, contours);
        QFETCH(bool, gtn);
        QFETCH(bool, empty);
        StudyDocument* doc = stored(Contours(contours), gtn, empty);
        QVERIFY(doc);
        const QByteArray file = readAll(doc->dataFilePath());
        QCOMPARE(bytesOf(*doc).toHex(), file.toHex());

        // The reference: the document read on the GUI thread as before.
        QScopedPointer<StudyDocument> whole(makeDocument(gtn));
        QVERIFY(whole->load(doc->id()));
        QCOMPARE(bytesOf(*whole).toHex(), file.toHex());

        QString reason;
        const auto row = doc->dataFileReader(StudyDocument::DataPart::Row).read(&reason);
        QVERIFY2(row, qPrintable(reason));
        QCOMPARE(row->thread(), QThread::currentThread());
        QCOMPARE(row->getPreview(), whole->getPreview());
        QCOMPARE(row->picture().value<QImage>(), whole->picture().value<QImage>());
        for (const char* name : {"fmd", "baselineDiameter", "maximumDiameter", "calibrationValue", "systolicPressure"})
            QCOMPARE(row->property(name), whole->property(name));
        // Nothing per frame was read.
        for (const char* name : {"meanDiameter", "instantDiameter", "shearPositive"})
            QVERIFY(row->property(name).value<LMVGraphValues>().data()->isEmpty());
        for (const char* name : {"pointsDiameter", "pointsDoppler", "roisDiameter", "calibrationLines"})
            QCOMPARE(row->property(name).value<TimedList>().listSize(), 0);
        // A row copy is never taken as a whole document.
        QScopedPointer<StudyDocument> target(makeDocument(gtn));
        QVERIFY(!target->takeDataFrom(*row));

        // The whole document through the loader: delivered later, on this thread, read elsewhere.
        DocumentLoader loader;
        QSignalSpy loaded(&loader, &DocumentLoader::loaded);
        QSignalSpy rowLoaded(&loader, &DocumentLoader::rowLoaded);
        // As a study loaded for the archive holds it: the row, not the data file.
        QScopedPointer<StudyDocument> freshOwner(makeDocument(gtn));
        StudyDocument* fresh = freshOwner.data();
        QVERIFY(fresh->loadInternal(doc->id()));
        QVERIFY(fresh->property("meanDiameter").value<LMVGraphValues>().data()->isEmpty());
        QVERIFY(loader.load(fresh));
        QVERIFY(loader.loading());
        QCOMPARE(loaded.count(), 0);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.at(0).at(0).value<QObject*>(), static_cast<QObject*>(fresh));
        QVERIFY(loaded.at(0).at(1).toBool());
        QVERIFY(!loader.loading());
        QVERIFY(fresh->hasValidData());
        QCOMPARE(bytesOf(*fresh).toHex(), file.toHex());
        QVERIFY(fresh->property("pointsDiameter").value<TimedList>() == doc->property("pointsDiameter").value<TimedList>());

        QVERIFY(loader.loadRow(doc));
        QVERIFY(rowLoaded.wait(10000));
        QCOMPARE(rowLoaded.at(0).at(0).toInt(), doc->id());
        QCOMPARE(rowLoaded.at(0).at(1).toString(), whole->getPreview());
        QCOMPARE(rowLoaded.at(0).at(2).value<QImage>(), whole->picture().value<QImage>());
    }

    void damaged_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("cut in the contours") << "cut" << "damaged or incomplete";
        QTest::newRow("cut in the results") << "cut short" << "damaged or incomplete";
        QTest::newRow("empty file") << "empty" << "damaged or incomplete";
        QTest::newRow("another class") << "class" << "another kind of document";
        QTest::newRow("newer version") << "version" << "newer version";
        QTest::newRow("no file") << "missing" << "could not be opened";
    }

    // A data file that does not read: the reason says why, the document keeps every value it had
    // and the row shows the reason instead of a preview.
    void damaged()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        StudyDocument* doc = stored(WholeContours, false, false);
        QVERIFY(doc);
        const QString path = doc->dataFilePath();
        QByteArray bytes = readAll(path);
        const QByteArray before = bytesOf(*doc);
        if (damage == "cut")
            bytes.truncate(bytes.size() / 2);
        else if (damage == "cut short")
            bytes.chop(3);
        else if (damage == "empty")
            bytes.clear();
        else if (damage == "class")
            bytes.replace(0, 4, QByteArray::fromHex("01020304"));
        else if (damage == "version")
            bytes.replace(4, 4, QByteArray::fromHex("00000063"));
        if (damage == "missing") {
            QVERIFY(QFile::remove(path));
        } else {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(out.write(bytes), qint64(bytes.size()));
        }

        for (auto part : {StudyDocument::DataPart::Row, StudyDocument::DataPart::Whole}) {
            QString why;
            bool badContent = false;
            QVERIFY(!doc->dataFileReader(part).read(&why, &badContent));
            QVERIFY2(why.contains(reason), qPrintable(why));
            QCOMPARE(badContent, damage != "missing");
        }

        DocumentLoader loader;
        QSignalSpy loaded(&loader, &DocumentLoader::loaded);
        QSignalSpy rowFailed(&loader, &DocumentLoader::rowFailed);
        QVERIFY(loader.load(doc));
        QVERIFY(loaded.wait(10000));
        QVERIFY(!loaded.at(0).at(1).toBool());
        QVERIFY2(loader.errorString().contains(reason), qPrintable(loader.errorString()));
        QCOMPARE(bytesOf(*doc).toHex(), before.toHex()); // nothing lost
        // A file that is there but holds no data of this document: the document says so.
        QCOMPARE(doc->hasValidData(), damage == "missing");
        QVERIFY(loader.loadRow(doc));
        QVERIFY(rowFailed.wait(10000));
        QVERIFY(rowFailed.at(0).at(1).toString().contains(reason));
    }

    // A document read for an export gives its data back as an unload does, the data freed on a
    // worker; values taken from it before stay whole.
    void releaseGivesTheDataBack()
    {
        StudyDocument* doc = stored(WholeContours, false, false);
        QVERIFY(doc);
        QScopedPointer<StudyDocument> unloaded(makeDocument(false));
        QVERIFY(unloaded->load(doc->id()));
        unloaded->unload();

        QScopedPointer<StudyDocument> read(makeDocument(false));
        QVERIFY(read->load(doc->id()));
        const TimedList points = read->property("pointsDiameter").value<TimedList>();
        const LMVGraphValues mean = read->property("meanDiameter").value<LMVGraphValues>();
        QVERIFY(points.listSize() > 0 && !mean.data()->isEmpty());
        DocumentLoader loader;
        loader.release(read.data());
        QCOMPARE(bytesOf(*read).toHex(), bytesOf(*unloaded).toHex());
        QTest::qWait(300);
        QVERIFY(points == doc->property("pointsDiameter").value<TimedList>());
        QCOMPARE(*mean.data(), *doc->property("meanDiameter").value<LMVGraphValues>().data());
        loader.release(nullptr);
    }

    // A newer request drops what the one before would deliver; a cancelled one delivers nothing.
    void newerRequestWins()
    {
        StudyDocument* a = stored(WholeContours, false, false);
        StudyDocument* b = stored(NoContours, true, false);
        QVERIFY(a && b);
        DocumentLoader loader;
        QSignalSpy rowLoaded(&loader, &DocumentLoader::rowLoaded);
        QVERIFY(loader.loadRow(a));
        QVERIFY(loader.loadRow(b));
        QVERIFY(rowLoaded.wait(10000));
        QTest::qWait(200);
        QCOMPARE(rowLoaded.count(), 1);
        QCOMPARE(rowLoaded.at(0).at(0).toInt(), b->id());

        QVERIFY(loader.loadRow(a));
        loader.cancel();
        QVERIFY(!loader.loading());
        QVERIFY(!rowLoaded.wait(500));

        LMVFMDDocumentFMD unsaved;
        QVERIFY(!loader.load(&unsaved));
        QVERIFY(!loader.errorString().isEmpty());
    }
};

QTEST_MAIN(TestTesmiraDocLoad)
#include "tst_tesmira_docload.moc"
