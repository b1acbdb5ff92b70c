// The carotid study report: reference values and percentiles, arterial age, where the markers
// land on the drawn graphs and stripes, and the value map and pictures prepared from a study's
// tagged documents (without the web engine; the PDF is made in tst_carotid_report_pdf): the
// documents read on a worker while the caller's event loop runs, unreadable ones named with why,
// and the program quitting while they are read (a child process of the test is the program).
#include "../study/StudyFixture.h"
#include "ChildProcess.h"

#include "CarotidReportImages.h"
#include "CarotidReportMath.h"
#include "CarotidStudyReport.h"
#include "LMVCarotidDocumentIMT.h"
#include "LMVCarotidDocumentPlaque.h"
#include "LMVCarotidDocumentStiffnessAndIMT.h"
#include "StiffnessCycles.h"
#include "LMVOrvella.h"
#include "LMVRegistration.h"
#include "TagsQueryFilter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvella;
using namespace orvella::report;

namespace {

// Recognises the report's markers. Limits instead of one exact colour tolerate slight blending
// where a marker is drawn over a picture.
bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

QImage picture(QColor colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A document's data file turned into a pipe: a read of it waits until release() (or ten seconds)
// writes the file's bytes.
class PipedDataFile
{
public:
    // Keeps the file's bytes, then puts a pipe in its place under the same name, so the code under
    // test opens it as usual and blocks. If a step fails, ok() stays false and no writer is
    // started; a test has to check ok() before relying on the delay.
    explicit PipedDataFile(const QString &path) : m_path(path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        m_bytes = file.readAll();
        file.close();
        // The file has to go first, because mkfifo fails when the name is taken.
        m_ok = QFile::remove(path) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        if (m_ok)
            m_writer = std::thread([this] { write(); });
    }
    // Ends the writer's wait and joins it, since destroying a joinable std::thread terminates the
    // program. When nobody reads the pipe, this can last until the writer gives up, 20 seconds
    // after its start.
    ~PipedDataFile()
    {
        m_go = true;
        if (m_writer.joinable())
            m_writer.join();
    }
    bool ok() const { return m_ok; }
    // Whether the writer has started writing (released, or tired of waiting).
    bool writing() const { return m_writing; }
    // Sets the flag and returns; the writer notices it at its next look, some 5 ms later, and does
    // the writing on its own thread.
    void release() { m_go = true; }

private:
    // Runs on the writer thread in three steps: wait for the release, wait for a reader, then hand
    // over the bytes. Both time limits count from the thread's start, so a late release leaves
    // less time for a reader to appear.
    void write()
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_go && waited.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Set before the pipe is opened: it says that the wait is over, not that a reader is there
        // or that bytes have gone out.
        m_writing = true;
        // Not blocking while nobody reads: a read that never comes gives up after a while.
        int fd = -1;
        // Opening a pipe for writing with O_NONBLOCK fails as long as no reader has it open, so
        // the loop tries again every 5 ms. A blocking open would hang here, and the destructor's
        // join with it, if the document were never read.
        while ((fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK)) < 0
               && waited.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // The descriptor blocks again by now, so a file larger than the pipe's buffer waits for
        // the reader to drain it. A write may take just a part, and the next one continues at
        // done.
        for (qint64 done = 0; done < m_bytes.size();) {
            const ssize_t n = ::write(fd, m_bytes.constData() + done, size_t(m_bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::close(fd);
    }

    QString m_path;
    // The original contents, which exist nowhere else once the pipe has replaced the file. They
    // are filled before the thread starts and not changed afterwards, so they need no lock.
    QByteArray m_bytes;
    bool m_ok = false;
    // Atomic because the test's thread sets it while the writer polls it; m_writing goes the
    // opposite way.
    std::atomic<bool> m_go{false};
    std::atomic<bool> m_writing{false};
    std::thread m_writer;
};

// Child side: a study of long cine-loops whose report is started, then the program quits at once
// ("quit <documents>"), the documents still being read. The report's work folder is made in the
// temporary folder the parent looks into.
int quitChildMain(int documents)
{
    StudyRows rows;
    QScopedPointer<FakeArchive> archive(openArchiveWithRows(rows));
    // The return values 2 to 5 name the step that failed. The parent shows the exit code in its
    // failure message.
    if (!archive->ok() || !FakeArchive::registerPlugin(LMVOrvella::kUuid.toString(), "Orvella"))
        return 2;
    const int patient = FakeArchive::addPatient("P210101000000009", "Anna", "Rossi", QDate(1970, 1, 1));
    QScopedPointer<StudyEntity> study(rows.newStudy(LMVOrvella::kUuid.toString(), "Orvella", patient));
    if (!study->save())
        return 3;
    TimedList points;
    LMVGraphValues series;
    // Each document gets two contours of 10000 frames with 40 points, 800,000 points in all, so
    // that reading it takes long enough for the quit to fall into it.
    for (int f = 0; f < 10000; ++f) {
        QVariantList wall;
        for (int x = 0; x < 40; ++x)
            wall << QPointF(x, f % 50);
        points.append(wall);
        series.append(6 + (f % 25) * 0.01);
    }
    for (int i = 0; i < documents; ++i) {
        auto *loop = new LMVCarotidDocumentStiffnessAndIMT;
        loop->setInstantDiameterValue(series);
        loop->setImtValue(series);
        loop->setPointsDiameterLIValue(points);
        loop->setPointsDiameterMAValue(points);
        loop->setMeanImt(0.7);
        study->addDocument(loop);
        // The tag needs the id of the saved document, and the || makes sure save() runs first. Tag
        // -6 is Lateral Right, a system tag, so the report takes the document in.
        if (!loop->save() || !TagsQueryFilter().associateTagToDocument("-6", QString::number(loop->id())))
            return 4;
    }
    points = TimedList();
    LMVOrvella plugin;
    // QDir::temp() follows the TMPDIR the parent has set. The call has to return with the reading
    // still going on; an export refused here ends the child with 5.
    if (!plugin.exportStudyReport(study.data(), QUrl::fromLocalFile(QDir::temp().filePath("report.pdf"))))
        return 5;
    // As the window's close or Qt.quit: the event loop returns, the screen and the archive go.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    // The zero timer was queued before the loop started, so the loop returns almost at once, while
    // the worker may be deep in a document.
    const int code = QCoreApplication::exec();
    // The study goes before the archive it came from. Both are released by hand, so that "quit" is
    // printed after their destruction has succeeded; the plugin, a local object, is destroyed
    // later, when the function returns.
    study.reset();
    archive.reset();
    std::printf("quit\n");
    std::fflush(stdout);
    return code;
}

} // namespace

// Covers the report from its arithmetic up to the quitting program. The number tests call the free
// functions directly; most report tests use prepare(), which has filled the values when it
// returns, while those about the worker use start() and wait for its callback. One archive, two
// patients and one tag are shared by all tests, and each test creates its own studies and work
// folder, so none depends on another's documents.
class TestOrvellaReport : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    StudyRows rows;
    // Row ids of the shared patients and the tag, set by initTestCase; -1 until then.
    int man = -1;
    int noBirth = -1;
    int ownTag = -1;

    // Returns a study the caller owns, also when saving fails. A type other than the default gives
    // a study the report must refuse.
    StudyEntity *makeStudy(int patient, const QString &type = QStringLiteral("Orvella"))
    {
        StudyEntity *study = rows.newStudy(LMVOrvella::kUuid.toString(), type, patient);
        study->setNotes("Follow-up in a year.");
        study->addStudyFile("still.png");
        if (!study->save())
            return study;
        // Pins the study to 5 November 2021, because the age in the report depends on it: the
        // patient born on 15 June 1971 is then 50, whenever the test runs. Loading the study again
        // brings the changed date into the object.
        if (FakeArchive::exec("UPDATE studies SET creation_date = ? WHERE id = ?",
                              {QDateTime(QDate(2021, 11, 5), QTime(12, 0), Qt::UTC), study->id()}))
            study->load(study->id());
        return study;
    }
    static void tag(StudyDocument *document, int tagId)
    {
        // A failing QVERIFY leaves just this helper; the test is marked as failed but goes on
        // after the call.
        QVERIFY(TagsQueryFilter().associateTagToDocument(QString::number(tagId), QString::number(document->id())));
    }
    // Saves the document with its picture and then tags it, as the tag refers to the id of the
    // saved document. A tagId of 0 leaves it without a tag.
    static void add(StudyEntity *study, StudyDocument *document, int tagId)
    {
        document->setPicture(picture(Qt::darkGray));
        study->addDocument(document);
        QVERIFY(document->save());
        if (tagId != 0)
            tag(document, tagId);
    }
    // The worked example's study: mean cIMT 0.700 (0.650 and 0.750), one distensibility of 20.0,
    // plaques of 40 % on the left and 35 % on the right, and one document without a system tag.
    StudyEntity *exampleStudy(int patient)
    {
        StudyEntity *study = makeStudy(patient);
        auto *imt = new LMVCarotidDocumentIMT;
        imt->setMeanIMT(0.65);
        imt->setMaxIMT(0.8);
        add(study, imt, -1); // Anterior Left
        auto *stiff = new LMVCarotidDocumentStiffnessAndIMT;
        stiff->setMeanImt(0.75);
        stiff->setMaxImt(0.9);
        stiff->setDistension(0.5);
        stiff->setDistensibility(20.0);
        add(study, stiff, -6); // Lateral Right
        auto *left = new LMVCarotidDocumentPlaque;
        left->setStenosi(40);
        // One plaque with an area and a perimeter, which the report lists as "1;12.5;20.5;" after
        // the stenosis. The right document gets no plaques and shows a count of 0.
        PlaqueData p;
        p.area = 12.5;
        p.perimeter = 20.5;
        left->setPlaques({QVariant::fromValue(p)});
        add(study, left, -3); // Posterior Left
        auto *right = new LMVCarotidDocumentPlaque;
        right->setStenosi(35);
        add(study, right, -6);
        // The mean of 2.0 is far off on purpose: if this document counted, the cIMT would be (0.65
        // + 0.75 + 2.0) / 3 = 1.133 instead of 0.700. Its tag exists in the archive but is not one
        // of the system's.
        auto *untagged = new LMVCarotidDocumentIMT;
        untagged->setMeanIMT(2.0);
        add(study, untagged, ownTag);
        return study;
    }

private slots:
    // A failure here makes QTest skip the test functions, which could not work without the archive
    // and its patients.
    void initTestCase()
    {
        archive = openArchiveWithRows(rows);
        QVERIFY(archive->ok());
        QVERIFY(FakeArchive::registerPlugin(LMVOrvella::kUuid.toString(), "Orvella"));
        man = FakeArchive::addPatient("P210101000000002", "Mario", "Bianchi", QDate(1971, 6, 15));
        QVERIFY(FakeArchive::exec("UPDATE patients SET sex = 'M' WHERE id = ?", {man}));
        ownTag = FakeArchive::addTag("own tag");
        QVERIFY(ownTag > 0);
        // Has a sex but no birth date: the case in which age and percentiles cannot be computed
        // while the arterial age still can.
        noBirth = FakeArchive::addPatient("P210101000000003", "Luca", "Verdi");
        QVERIFY(FakeArchive::exec("UPDATE patients SET sex = 'M' WHERE id = ?", {noBirth}));
    }
    void cleanupTestCase() { delete archive; }

    // --- numbers ---------------------------------------------------------------------------------

    void percentiles_data()
    {
        QTest::addColumn<int>("sex");
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("distensibility");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("stripe");
        const int m = int(Sex::Male), f = int(Sex::Female), o = int(Sex::Other);
        // The position is interpolated inside the band: 91.494 lies about a fifth of the way from
        // 90 to 97.5. The stripe runs linearly from x 95 at position 2 to 1394 at 98, some 13.5
        // pixels per percentile, so 50 lands on 745 and 91.494 on 1306.
        QTest::newRow("cIMT, man 50") << m << 50 << false << 0.7 << "between the 90.0th and the 97.5th percentile"
                                      << 91.494 << 1306;
        QTest::newRow("distensibility, man 50") << m << 50 << true << 20.0
                                                << "between the 50.0th and the 75.0th percentile" << 57.77 << 850;
        // Women at 15: the table's own row, the 50th percentile exactly.
        QTest::newRow("cIMT, woman 15, at the 50th") << f << 15 << false << 0.396
                                                     << "between the 50.0th and the 75.0th percentile" << 50.0 << 745;
        // Outside the references there is no second value to interpolate to, so the position is
        // fixed at 2 below them and 98 above. The marker thus stays on the stripe however extreme
        // the value is.
        QTest::newRow("cIMT below the 2.5th") << m << 50 << false << 0.3 << "lower than 2.5th percentile" << 2.0 << 95;
        QTest::newRow("cIMT above the 97.5th") << o << 50 << false << 0.9 << "greater than 97.5th percentile" << 98.0
                                               << 1394;
        QTest::newRow("distensibility above the 97.5th") << m << 50 << true << 40.0 << "greater than 97.5th percentile"
                                                         << 98.0 << 1394;
        QTest::newRow("distensibility below the 2.5th") << f << 70 << true << 1.0 << "lower than 2.5th percentile"
                                                        << 2.0 << 95;
    }
    void percentiles()
    {
        QFETCH(int, sex);
        QFETCH(int, age);
        QFETCH(bool, distensibility);
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(double, position);
        QFETCH(int, stripe);
        // The same flag picks the table and is passed on to classify, so value, references and
        // kind of measure belong together.
        const References refs = distensibility ? distensibilityReferences(Sex(sex), age) : imtReferences(Sex(sex), age);
        const Percentile p = classify(value, refs, distensibility);
        QCOMPARE(p.text, text);
        QVERIFY2(std::abs(p.position - position) < 0.01, qPrintable(QString::number(p.position, 'f', 4)));
        // Takes the position as computed, not the rounded one of the table, so it also checks that
        // the two functions fit together.
        QCOMPARE(stripeX(p.position), stripe);
    }

    // A value equal to the 2.5th reference is inside, at the 2.5th position.
    void lowestReferenceIsInside()
    {
        // The references run from the highest level down: index 0 is the 97.5th percentile, 3 the
        // 50th and 6 the 2.5th. A value equal to the last one is still inside, as the "lower than"
        // text needs a smaller value.
        const References refs = imtReferences(Sex::Male, 50);
        const Percentile p = classify(refs[6], refs, false);
        QCOMPARE(p.text, QString("between the 2.5th and the 10.0th percentile"));
        QVERIFY(std::abs(p.position - 2.5f) < 1e-4);
        const References dist = distensibilityReferences(Sex::Female, 40);
        QCOMPARE(classify(dist[6], dist, true).text, QString("between the 2.5th and the 10.0th percentile"));
    }

    void references()
    {
        // The men's row at 95 and the mean of both sexes for other values.
        const References at95 = imtReferences(Sex::Male, 95);
        QVERIFY(std::abs(at95[0] - 1.028f) < 1e-6);
        // For Sex::Other the reference is the mean of men and women: (0.401 + 0.396) / 2 = 0.3985.
        QVERIFY(std::abs(imtReferences(Sex::Other, 15)[3] - (0.401f + 0.396f) / 2) < 1e-6);
        // Men at 50: 70.85 / sqrt(5) - 12.85 at the 50th.
        QVERIFY(std::abs(distensibilityReferences(Sex::Male, 50)[3] - 18.835059f) < 1e-4);
        // At 50 the formula works with age / 10 = 5, hence the 25 and log(5), the natural
        // logarithm. It comes to about 19.06, close to the men's 18.84.
        const References women = distensibilityReferences(Sex::Female, 50);
        QVERIFY(std::abs(women[3] - (1.399 / 25 + 4.958 + std::log(5.0) * 218.2 / 25)) < 1e-4);
        // Descending with the level, for every sex and a range of ages.
        for (int sex = 0; sex < 3; ++sex) {
            // Ages 1 and 95 lie outside the 15 to 85 of the graphs; the references must be usable
            // there as well.
            for (int age : {1, 15, 40, 85, 95}) {
                const References d = distensibilityReferences(Sex(sex), age);
                const References i = imtReferences(Sex(sex), age);
                // Strictly descending, so no band between two levels is empty and a value cannot
                // belong to two of them.
                for (size_t k = 1; k < d.size(); ++k) {
                    QVERIFY(d[k] < d[k - 1]);
                    QVERIFY(i[k] < i[k - 1]);
                }
            }
        }
    }

    void arterialAges_data()
    {
        QTest::addColumn<double>("cImt");
        QTest::addColumn<int>("sex");
        QTest::addColumn<QString>("text");
        // The age is shown in whole years. Women's 76.15 becomes "76", and the other sex takes the
        // mean of both ages, 74.27, shown as "74".
        QTest::newRow("man 0.70") << 0.70 << int(Sex::Male) << "72";
        QTest::newRow("woman 0.70") << 0.70 << int(Sex::Female) << "76"; // 76.15
        QTest::newRow("other 0.70") << 0.70 << int(Sex::Other) << "74";  // mean 74.27
        QTest::newRow("young") << 0.35 << int(Sex::Male) << "< 15";
        QTest::newRow("old") << 0.9 << int(Sex::Male) << "> 85";
        // Zero counts as a very low thickness and gives "< 15", unlike a null mean, for which the
        // report shows "---".
        QTest::newRow("none") << 0.0 << int(Sex::Male) << "< 15";
    }
    void arterialAges()
    {
        QFETCH(double, cImt);
        QFETCH(int, sex);
        QFETCH(QString, text);
        QCOMPARE(arterialAgeText(arterialAge(cImt, Sex(sex))), text);
    }

    void graphPoints()
    {
        // On the cIMT graph age 15 lies at x 236 and age 50 at 868, about 18 pixels per year; y
        // falls from 881 at 0 mm to 401 at 0.7 mm, since rows count downwards.
        QCOMPARE(graphPoint(kImtAxes, 50, 0.7), std::optional<QPoint>(QPoint(868, 401)));
        QCOMPARE(graphPoint(kDistAxes, 50, 20.0), std::optional<QPoint>(QPoint(868, 675)));
        QCOMPARE(graphPoint(kImtAxes, 15, 0.0), std::optional<QPoint>(QPoint(236, 881)));
        // The age range includes 15 but not 85. Outside it, or above the value axis, there is no
        // point at all, so callers have to check the optional before drawing a marker.
        QVERIFY(!graphPoint(kImtAxes, 85, 0.7));
        QVERIFY(!graphPoint(kImtAxes, 14, 0.7));
        QVERIFY(!graphPoint(kImtAxes, 50, 1.3));
        QVERIFY(!graphPoint(kDistAxes, 50, 81));
    }

    // The drawn reference graphs put the median curve where the table says: at age 15 and 85 the
    // men's 50th percentile lies on the red curve.
    void referenceGraphsMatchTheAxes()
    {
        const QImage graph = referenceImage("imtGraphMale.png");
        // Makes sure the pixels read below exist: graphPoint computes with the axes alone and
        // knows nothing of the picture's size.
        QVERIFY(graph.width() > kImtAxes.left + kImtAxes.width && graph.height() > kImtAxes.bottom);
        for (int age : {20, 50, 80}) {
            const double median = imtReferences(Sex::Male, age)[3];
            // Dereferenced without a check, which holds for the ages 20, 50 and 80; at 85
            // graphPoint would return nothing.
            const QPoint at = *graphPoint(kImtAxes, age, median);
            bool red = false;
            // Looks three rows up and down, because the drawn curve has a thickness and the point
            // is rounded to whole pixels. The loop stops at the first red pixel.
            for (int dy = -3; dy <= 3 && !red; ++dy) {
                const QRgb px = graph.pixel(at.x(), at.y() + dy);
                red = qRed(px) > 150 && qGreen(px) < 80 && qBlue(px) < 100;
            }
            QVERIFY2(red, qPrintable(QString("age %1").arg(age)));
        }
        // The report copies these pictures into its work folder, so each listed name must load.
        for (const QString &name : referenceImageNames())
            QVERIFY2(!referenceImage(name).isNull(), qPrintable(name));
    }

    // --- the prepared report ---------------------------------------------------------------------

    void workedExample()
    {
        QScopedPointer<StudyEntity> study(exampleStudy(man));
        QTemporaryDir work;
        QVariantMap values;
        QVERIFY(CarotidStudyReport::prepare(study.data(), QDir(work.path()), values));
        // The age on the study's date, 5 November 2021, not on the day of the test run.
        QCOMPARE(values.value("patient_age").toString(), QString("50"));
        QCOMPARE(values.value("patient_sex").toString(), QString("M"));
        QCOMPARE(values.value("cImt").toString(), QString("0.700"));
        QCOMPARE(values.value("arterial_age").toString(), QString("72"));
        QCOMPARE(values.value("percentile_imt_text").toString(), QString("between the 90.0th and the 97.5th percentile"));
        QCOMPARE(values.value("distensibility").toString(), QString("20.00"));
        QCOMPARE(values.value("percentile_dist_text").toString(), QString("between the 50.0th and the 75.0th percentile"));
        QCOMPARE(values.value("left_max_linear_stenosis").toString(), QString("40.0"));
        QCOMPARE(values.value("right_max_linear_stenosis").toString(), QString("35.0"));
        QCOMPARE(values.value("imt_docs").toInt(), 1);
        QCOMPARE(values.value("stiffness_docs").toInt(), 1);
        QCOMPARE(values.value("plaque_docs").toInt(), 2);
        // One run of fields per document, each field closed by a semicolon: position, mean and
        // maximum. The stiffness list adds distension and distensibility.
        QCOMPARE(values.value("imt_values").toString(), QString("Anterior Left;0.650;0.800;"));
        QCOMPARE(values.value("stiffness_values").toString(), QString("Lateral Right;0.750;0.900;0.500;20.00;"));
        // Here the number of plaques follows the stenosis and says how many area and perimeter
        // pairs come next: one on the left, none on the right.
        QCOMPARE(values.value("plaque_values").toString(), QString("Posterior Left;40.0;1;12.5;20.5;Lateral Right;35.0;0;"));
        QCOMPARE(values.value("study_notes").toString(), QString("Follow-up in a year."));
        QCOMPARE(values.value("institute_name").toString(), QString("Clinic"));
        QCOMPARE(values.value("creator_last_name").toString(), QString("Doe"));
        QVERIFY(values.value("report_footer").toString().startsWith("\n\n\nLumevia "));

        const QDir dir(work.path());
        // Pictures are numbered from 0 within each kind of document, so the two plaque documents
        // have 0 and 1 although others come before them in the study.
        for (const char *name : {"institute_logo.png", "imt_image_0.png", "stiffness_image_0.png", "plaque_image_0.png",
                                 "plaque_image_1.png", "report_3.css", "Orvella_Report.js", "img/stripe1.png",
                                 "img/plaque_dummy.png"})
            QVERIFY2(dir.exists(name), name);
        // The document without a system tag has a picture too, so a second IMT picture would mean
        // that it had slipped into the report.
        QVERIFY(!dir.exists("imt_image_1.png"));
        // The markers at the worked example's points.
        QVERIFY(isBlue(QImage(dir.filePath("imtGraph.png")).pixel(868, 401)));
        QVERIFY(isBlue(QImage(dir.filePath("distGraph.png")).pixel(868, 675)));
        QVERIFY(isBlue(QImage(dir.filePath("imtStripe_.png")).pixel(1306, 90)));
        QVERIFY(isBlue(QImage(dir.filePath("distStripe_.png")).pixel(850, 90)));
        // The cIMT marker's place must be free on the distensibility stripe, which shows that the
        // two markers are not drawn on both pictures.
        QVERIFY(!isBlue(QImage(dir.filePath("distStripe_.png")).pixel(1306, 90)));
        // Left 40 % and right 35 % on their own stage pictures.
        const QImage left(dir.filePath("plaqueStages_left.png"));
        const QImage right(dir.filePath("plaqueStages_right.png"));
        // Each side is checked for its own marker and for the absence of the other's; swapped
        // sides, or both markers on one picture, would fail.
        QVERIFY(isBlue(left.pixel(plaqueStageX(40), 400)));
        QVERIFY(!isBlue(left.pixel(plaqueStageX(35), 400)));
        QVERIFY(isBlue(right.pixel(plaqueStageX(35), 400)));
        QVERIFY(!isBlue(right.pixel(plaqueStageX(40), 400)));
    }

    // Under each stiffness document's values the warning on the heart cycles its results rest on
    // (read from the part of the data file the report reads), and under the mean distensibility
    // that of the document with the fewest among those in the mean: documents of 0 to 3 cycles,
    // alone and together (in the study's order).
    void heartCycleRemarks_data()
    {
        QTest::addColumn<QList<int>>("cycles");
        QTest::addColumn<QStringList>("remarks");
        QTest::addColumn<QString>("distensibilityRemark");
        const QString none = "ATTENTION: no valid heart cycles. The report does not contain stiffness values.";
        const QString few = "ATTENTION: less than three heart cycles. The quality of the stiffness analysis may be poor.";
        // A document without valid cycles adds nothing to the mean distensibility, so there is no
        // remark under the mean, just under the document.
        QTest::newRow("no valid cycle") << QList<int>{0} << QStringList{none} << QString();
        QTest::newRow("one valid cycle") << QList<int>{1} << QStringList{few} << few;
        QTest::newRow("two valid cycles") << QList<int>{2} << QStringList{few} << few;
        QTest::newRow("three valid cycles") << QList<int>{3} << QStringList{QString()} << QString();
        // The remark under the mean comes from the document with one cycle, not from the one with
        // none, which is not part of the mean. The counts are out of order on purpose: the remarks
        // must follow the study's order and not the number of cycles.
        QTest::newRow("the four together") << QList<int>{3, 0, 2, 1} << QStringList{QString(), none, few, few} << few;
    }
    void heartCycleRemarks()
    {
        QFETCH(QList<int>, cycles);
        QFETCH(QStringList, remarks);
        QFETCH(QString, distensibilityRemark);
        QScopedPointer<StudyEntity> study(makeStudy(man));
        for (int valid : cycles)
            add(study.data(), stiffnessWithCycles(valid), -6);
        QTemporaryDir work;
        QVariantMap values;
        QVERIFY(CarotidStudyReport::prepare(study.data(), QDir(work.path()), values));
        QCOMPARE(values.value("stiffness_docs").toInt(), cycles.size());
        // The remarks are one text with a line per document, and a document without a warning
        // keeps its empty line. Splitting the empty text of the three-cycle row gives one empty
        // string, which is what the table expects.
        QCOMPARE(values.value("stiffness_remarks").toString().split('\n'), remarks);
        QCOMPARE(values.value("distensibility_remark").toString(), distensibilityRemark);
    }

    void withoutTags()
    {
        QScopedPointer<StudyEntity> study(makeStudy(man));
        auto *imt = new LMVCarotidDocumentIMT;
        imt->setMeanIMT(0.7);
        add(study.data(), imt, 0);
        QTemporaryDir work;
        QVariantMap values;
        // Has to be announced before the call; QTest also fails the test if the message does not
        // come.
        QTest::ignoreMessage(QtDebugMsg, "no TAGS in documents");
        QVERIFY(CarotidStudyReport::prepare(study.data(), QDir(work.path()), values));
        // With no tagged document the means are plain zeros and are classified as such, hence "<
        // 15" and "lower than 2.5th percentile". Documents that are present but hold null values
        // give dashes instead, as the next test shows.
        QCOMPARE(values.value("cImt").toString(), QString("0.000"));
        QCOMPARE(values.value("arterial_age").toString(), QString("< 15"));
        QCOMPARE(values.value("distensibility").toString(), QString("0.00"));
        QCOMPARE(values.value("left_max_linear_stenosis").toString(), QString("0.0"));
        QCOMPARE(values.value("imt_docs").toInt(), 0);
        QCOMPARE(values.value("imt_values").toString(), QString());
        // Both at the lowest end of their stripes; no dot on the graphs (zero lies on the axis).
        QCOMPARE(values.value("percentile_imt_text").toString(), QString("lower than 2.5th percentile"));
    }

    // A document without a mean adds nothing to the means: the others' mean stays, and where no
    // valid value is left the report says "---" (no age from a meaningless number).
    void nullMeansAreLeftOut()
    {
        QScopedPointer<StudyEntity> study(makeStudy(man));
        auto *valid = new LMVCarotidDocumentIMT;
        valid->setMeanIMT(0.7);
        add(study.data(), valid, -1);
        auto *empty = new LMVCarotidDocumentIMT;
        // The tag is valid and the document is listed, but its mean is LMVModel's null value,
        // which must be recognised and not averaged as a number.
        empty->setMeanIMT(LMVModel::nullValue());
        add(study.data(), empty, -1);
        auto *stiffness = new LMVCarotidDocumentStiffnessAndIMT;
        stiffness->setMeanImt(LMVModel::nullValue());
        stiffness->setDistensibility(LMVModel::nullValue());
        add(study.data(), stiffness, -6);
        QTemporaryDir work;
        QVariantMap values;
        QVERIFY(CarotidStudyReport::prepare(study.data(), QDir(work.path()), values));
        QCOMPARE(values.value("cImt").toString(), QString("0.700"));
        QCOMPARE(values.value("arterial_age").toString(), QString("72"));
        QCOMPARE(values.value("distensibility").toString(), QString("--.--"));
        QCOMPARE(values.value("percentile_dist_text").toString(), QString("---"));

        QScopedPointer<StudyEntity> nothing(makeStudy(man));
        auto *none = new LMVCarotidDocumentIMT;
        none->setMeanIMT(LMVModel::nullValue());
        add(nothing.data(), none, -1);
        QTemporaryDir work2;
        // Emptied so that a key left over from the first report cannot satisfy the checks on the
        // second.
        values.clear();
        QVERIFY(CarotidStudyReport::prepare(nothing.data(), QDir(work2.path()), values));
        QCOMPARE(values.value("cImt").toString(), QString("-.---"));
        QCOMPARE(values.value("arterial_age").toString(), QString("---"));
        QCOMPARE(values.value("percentile_imt_text").toString(), QString("---"));
        // No marker: the pictures are the references as drawn.
        const QDir dir(work2.path());
        // Compares whole pictures, so a marker anywhere would show, not just one at an expected
        // point.
        QCOMPARE(QImage(dir.filePath("imtGraph.png")), QImage(dir.filePath("img/imtGraphMale.png")));
        QCOMPARE(QImage(dir.filePath("imtStripe_.png")), QImage(dir.filePath("img/stripe1.png")));
        // Values far outside what the report tells apart convert safely.
        QCOMPARE(arterialAgeText(arterialAge(6.5e40, Sex::Male)), QString("> 85"));
        QCOMPARE(arterialAgeText(arterialAge(-6.5e40, Sex::Other)), QString("< 15"));
        // Converting a floating-point number too large for int is undefined in C++ and in practice
        // often gives a negative value; a positive result shows that the percentage was limited
        // first.
        QVERIFY(plaqueStageX(1e30) > 0);
    }

    void withoutBirthDate()
    {
        QScopedPointer<StudyEntity> study(exampleStudy(noBirth));
        QTemporaryDir work;
        QVariantMap values;
        QVERIFY(CarotidStudyReport::prepare(study.data(), QDir(work.path()), values));
        QCOMPARE(values.value("patient_age").toString(), QString("---"));
        QCOMPARE(values.value("patient_birthdate").toString(), QString("--"));
        // A text of its own, different from the "---" used when the value itself is missing: here
        // the values are known and just the age is not.
        const QString notComputed("(percentile not computed because the age is not present)");
        QCOMPARE(values.value("percentile_imt_text").toString(), notComputed);
        QCOMPARE(values.value("percentile_dist_text").toString(), notComputed);
        // The arterial age needs the cIMT and the sex but not the patient's age, so it is reported
        // as in the worked example.
        QCOMPARE(values.value("arterial_age").toString(), QString("72"));
        // No marker anywhere: the pictures are the references as drawn.
        const QDir dir(work.path());
        QCOMPARE(QImage(dir.filePath("imtGraph.png")), QImage(dir.filePath("img/imtGraphMale.png")));
        QCOMPARE(QImage(dir.filePath("distGraph.png")), QImage(dir.filePath("img/distGraphMale.png")));
        QCOMPARE(QImage(dir.filePath("imtStripe_.png")), QImage(dir.filePath("img/stripe1.png")));
        QCOMPARE(QImage(dir.filePath("distStripe_.png")), QImage(dir.filePath("img/stripe2.png")));
    }

    // The documents are read away from the calling thread: its event loop runs while a document
    // cannot be read yet, and the values arrive once it is.
    void readsAwayFromTheCallingThread()
    {
        QScopedPointer<StudyEntity> study(makeStudy(man));
        auto *imt = new LMVCarotidDocumentIMT;
        imt->setMeanIMT(0.7);
        imt->setMaxIMT(0.8);
        add(study.data(), imt, -1);
        // Has to come after the document was saved, because it replaces the finished data file.
        // From here on a read of it blocks until release().
        PipedDataFile pipe(imt->dataFilePath());
        QVERIFY(pipe.ok());
        QTemporaryDir work;
        QObject receiver;
        bool arrived = false;
        QVariantMap values;
        QStringList unread;
        QVERIFY(CarotidStudyReport::start(study.data(), QDir(work.path()), &receiver,
                                          [&](const QVariantMap &v, const QStringList &u) {
                                              arrived = true;
                                              values = v;
                                              unread = u;
                                          }));
        // The writer would start by itself after ten seconds, so this also proves that start()
        // returned well before that.
        QVERIFY(!pipe.writing()); // the call did not wait for the document
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(5);
        QTest::qWait(200);
        // A 5 ms timer can fire up to 40 times in 200 ms. Ten are enough to show that the event
        // loop ran, and leave room for a busy machine.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        // The document is still held back, so values arriving now could not have come from it.
        QVERIFY(!arrived);
        pipe.release();
        // Runs the event loop while it waits, as the callback is delivered there. The time limit
        // is longer than the writer's own waits are likely to need.
        QTRY_VERIFY_WITH_TIMEOUT(arrived, 20000);
        QCOMPARE(unread, QStringList());
        QCOMPARE(values.value("imt_values").toString(), QString("Anterior Left;0.700;0.800;"));
        QCOMPARE(values.value("cImt").toString(), QString("0.700"));
        QVERIFY(QFile::exists(work.filePath("imt_image_0.png")));
        QVERIFY(QFile::exists(work.filePath("imtGraph.png")));
    }

    // The caller gone before the documents are read (its screen closed): nothing is delivered, and
    // the work folder, which holds patient data, is removed.
    void callerGoneWhileReading()
    {
        QScopedPointer<StudyEntity> study(makeStudy(man));
        auto *imt = new LMVCarotidDocumentIMT;
        imt->setMeanIMT(0.7);
        add(study.data(), imt, -1);
        PipedDataFile pipe(imt->dataFilePath());
        QVERIFY(pipe.ok());
        QTemporaryDir parent;
        // A folder inside the temporary one, so that its disappearance is the report's work and
        // not that of QTemporaryDir.
        const QString work = parent.filePath("work");
        QVERIFY(QDir().mkpath(work));
        auto *receiver = new QObject;
        bool arrived = false;
        QVERIFY(CarotidStudyReport::start(study.data(), QDir(work), receiver,
                                          [&arrived](const QVariantMap &, const QStringList &) { arrived = true; }));
        // The folder has contents as soon as start() returns. Without this check, its absence
        // later on could also mean that it was never filled.
        QVERIFY(QFile::exists(QDir(work).filePath("institute_logo.png")));
        // Deleted before the pipe is released, so the reading is certain to end after the receiver
        // is gone.
        delete receiver;
        pipe.release();
        // Gone from the disk shows that the worker has finished; after that the flag must still be
        // false.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(work), 20000);
        QVERIFY(!arrived);
    }

    // A document whose data file cannot be read is named with why; the report lists it without
    // values (placeholders, and the template's placeholder picture), and the others are reported
    // as they are.
    void unreadableDocuments_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("cut short") << "cut" << "The document's data file is damaged or incomplete.";
        QTest::newRow("another kind of file")
            << "garbage"
            << "The document's data file was written by another kind of document or by a newer version of the program.";
        QTest::newRow("missing") << "missing" << "The document's data file could not be opened: No such file or directory";
    }
    void unreadableDocuments()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        QScopedPointer<StudyEntity> study(makeStudy(man));
        auto *valid = new LMVCarotidDocumentIMT;
        valid->setMeanIMT(0.7);
        valid->setMaxIMT(0.8);
        add(study.data(), valid, -1);
        auto *broken = new LMVCarotidDocumentIMT;
        // If these values were read after all, the mean would be (0.7 + 1.5) / 2 = 1.1 and not
        // 0.700.
        broken->setMeanIMT(1.5);
        broken->setMaxIMT(1.6);
        add(study.data(), broken, -2);
        auto *plaque = new LMVCarotidDocumentPlaque;
        plaque->setStenosi(30);
        add(study.data(), plaque, -3);
        // The damage is done behind the archive's back, after saving: the document stays in the
        // study and keeps its tag, so the report has to discover the bad file while reading.
        QFile file(broken->dataFilePath());
        if (damage == "missing") {
            QVERIFY(file.remove());
        } else {
            // ReadWrite opens the file without emptying it. "cut" then halves its length and keeps
            // the beginning, while "garbage" overwrites the first 64 bytes and leaves the rest.
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (damage == "cut")
                QVERIFY(file.resize(file.size() / 2));
            else
                QVERIFY(file.write(QByteArray(64, 'x')) == 64);
            // Writes out what QFile still buffers, so that the worker finds the damage on the
            // disk.
            file.close();
        }
        QTemporaryDir work;
        QObject receiver;
        bool arrived = false;
        QVariantMap values;
        QStringList unread;
        QVERIFY(CarotidStudyReport::start(study.data(), QDir(work.path()), &receiver,
                                          [&](const QVariantMap &v, const QStringList &u) {
                                              arrived = true;
                                              values = v;
                                              unread = u;
                                          }));
        QTRY_VERIFY_WITH_TIMEOUT(arrived, 20000);
        // One entry for the broken document alone, with its id and date and the reason in
        // brackets. The line break belongs to the entry.
        QCOMPARE(unread, QStringList{QString("doc ID: %1 (%2)\n").arg(broken->getIdDate(), reason)});
        // The unreadable document still counts and keeps its place in the list, with dashes for
        // its mean and maximum.
        QCOMPARE(values.value("imt_docs").toInt(), 2);
        QCOMPARE(values.value("imt_values").toString(), QString("Anterior Left;0.700;0.800;Anterior Right;-.---;-.---;"));
        QCOMPARE(values.value("cImt").toString(), QString("0.700"));
        QCOMPARE(values.value("arterial_age").toString(), QString("72"));
        QCOMPARE(values.value("plaque_values").toString(), QString("Posterior Left;30.0;0;"));
        QCOMPARE(values.value("left_max_linear_stenosis").toString(), QString("30.0"));
        QVERIFY(QFile::exists(work.filePath("imt_image_0.png")));
        // Number 1 is kept for the broken document, whose picture is not available; plaque
        // pictures have their own numbering and are not shifted by it.
        QVERIFY(!QFile::exists(work.filePath("imt_image_1.png")));
        QVERIFY(QFile::exists(work.filePath("plaque_image_0.png")));
    }

    // The program ends while the report's documents are read: it ends normally, with nothing said,
    // and leaves no work folder (patient data) behind.
    void quitWhileReading_data()
    {
        QTest::addColumn<int>("documents");
        QTest::newRow("one document") << 1;
        QTest::newRow("three documents") << 3;
    }
    void quitWhileReading()
    {
        QFETCH(int, documents);
        // Where in the reading the quit falls differs from run to run, so each case is tried three
        // times with a new data folder.
        for (int round = 0; round < 3; ++round) {
            QTemporaryDir data;
            QVERIFY(data.isValid());
            // The child gets a temporary folder of its own, so the search for leftovers below sees
            // nothing from other programs or tests.
            const QString tmp = data.filePath("tmp");
            QVERIFY(QDir().mkpath(tmp));
            const ChildResult child =
                runChild(QStringLiteral("quit %1").arg(documents),
                         {QStringLiteral("XDG_DATA_HOME=") + data.path(), QStringLiteral("TMPDIR=") + tmp}, 120000);
            QVERIFY2(child.finished, qPrintable(child.err));
            // Separates a crash during the shutdown from a failing step: a crash has no meaningful
            // exit code, while the next check reports the code of the failed step.
            QVERIFY2(child.status == QProcess::NormalExit, qPrintable(child.err));
            QVERIFY2(child.exitCode == 0, qPrintable(QStringLiteral("exit code %1: %2").arg(child.exitCode).arg(child.err)));
            // The child prints this after its study and archive are gone, so it got through that
            // part of the shutdown.
            QVERIFY(child.out.contains(QLatin1String("quit")));
            QCOMPARE(QDir(tmp).entryList({"lumevia-report-*"}, QDir::Dirs), QStringList());
        }
    }

    void refused()
    {
        LMVOrvella plugin;
        QSignalSpy complete(&plugin, &LMVPluginInterface::exportStudyReportComplete);
        // A study of another type, used for both calls.
        QScopedPointer<StudyEntity> other(makeStudy(man, "FMD"));
        QTemporaryDir out;
        const QUrl file = QUrl::fromLocalFile(out.filePath("report.pdf"));
        QTest::ignoreMessage(QtWarningMsg, "Error: Report available for Carotid studies only");
        QVERIFY(!plugin.exportStudyReport(other.data(), file));
        QTest::ignoreMessage(QtWarningMsg, "Error: URL doesn't point to a local file path");
        // The study is still of the wrong type, yet the expected message is about the URL, so the
        // URL is checked first.
        QVERIFY(!plugin.exportStudyReport(other.data(), QUrl("http://example.invalid/report.pdf")));
        // Each refusal returns false and also emits the completion signal with false before it
        // returns; no event loop has run in between. A screen waiting for the signal is therefore
        // not left hanging.
        QCOMPARE(complete.count(), 2);
        QCOMPARE(complete.at(0).at(0).toBool(), false);
        QVERIFY(!QFile::exists(out.filePath("report.pdf")));
        // The refused reports leave no work folder with patient data behind.
        QCOMPARE(QDir::temp().entryList({"lumevia-report-*"}, QDir::Dirs).size(), 0);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A main of its own is needed because the test starts this same program again as its child.
    // The mode comes as one argument such as "quit 3", split at the space into the name and the
    // number of documents.
    if (isChildInvocation(argc, argv)) {
        const QStringList mode = QString::fromLocal8Bit(argv[2]).split(QLatin1Char(' '));
        if (mode.size() == 2 && mode.first() == QLatin1String("quit"))
            return quitChildMain(mode.at(1).toInt());
        // An unknown mode must not fall through to the tests, or a child would run them and start
        // children in turn.
        return 3;
    }
    TestOrvellaReport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_orvella_report.moc"
