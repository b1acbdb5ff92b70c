/*
 * Checks what the library's registrations give to code that uses them: list variants written to a
 * data stream and read back, type names looked up at run time, and short QML documents built in
 * local engines. initTestCase registers once, ahead of the other tests, because the stream and
 * name checks read Qt's process-wide type registry. The two QML tests each make an engine of their
 * own and compile an inline document, so a name that does not resolve shows up as a failed
 * create().
 */
#include "LMVCommon.h"
#include "LMVDatabase.h"
#include "LMVRegistration.h"
#include "SettingsManager.h"
#include "LMVStream.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

namespace {

// Both ends go through prepareStream, so writer and reader agree on the format. The written bytes
// stay in the caller's array for inspection, and a failed read comes back as an invalid variant.
QVariant roundTrip(const QVariant &value, QByteArray *bytes)
{
    QDataStream out(bytes, QIODevice::WriteOnly);
    storage::prepareStream(out);
    out << value;
    QDataStream in(*bytes);
    storage::prepareStream(in);
    QVariant back;
    in >> back;
    return in.status() == QDataStream::Ok ? back : QVariant();
}

template <typename T>
bool survivesStream(const T &list)
{
    QByteArray bytes;
    const QVariant back = roundTrip(QVariant::fromValue(list), &bytes);
    // The type is compared before the value: an invalid variant converts to an empty list, which
    // would equal an empty input such as the QList<QRect>{} case.
    return back.userType() == qMetaTypeId<T>() && back.value<T>() == list;
}

} // namespace

// The library's registrations as seen from outside: list values travel in variants through the
// project's streams, and a bare engine given to the registration imports the "LMVCommon" module.
class TestLibraryRegistration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // This engine dies with the function, but type ids and stream operators belong to the
        // process and stay registered for the later tests.
        QQmlEngine engine;
        LMVCommon::registerTypes(engine.rootContext());
    }

    void listsThroughStreams()
    {
        QVERIFY(survivesStream(QList<QRect>{QRect(1, 2, 30, 40), QRect(-5, 0, 1, 1)}));
        QVERIFY(survivesStream(QList<QRect>{}));
        QVERIFY(survivesStream(QList<QList<QPointF>>{{QPointF(0.5, 1.25), QPointF(3, 4)}, {}, {QPointF(-1, 1e6)}}));
        // Equality is exact, so 0.1 would come back different if the elements were narrowed to
        // single precision on the way.
        QVERIFY(survivesStream(QList<qreal>{0.1, -2.5, 3.4028234663852886e38}));
        // Element count, then the elements.
        QByteArray bytes;
        roundTrip(QVariant::fromValue(QList<qreal>{1.0, 2.0}), &bytes);
        // Only the tail is compared, because the variant's own type header comes first. The tail
        // is big-endian: a four-byte count of 2, then 1.0 and 2.0 as eight-byte doubles.
        QVERIFY(bytes.endsWith(QByteArray::fromHex("00000002" "3ff0000000000000" "4000000000000000")));
    }

    void listNamesAreKnown()
    {
        for (const char *name : {"QList<QRect>", "QList<QList<QPointF>>", "QList<qreal>"})
            QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
        // The name spelled with qreal must lead to the same id as QList<double>, or a variant
        // would have two types for one list.
        QCOMPARE(QMetaType::type("QList<qreal>"), qMetaTypeId<QList<double>>());
    }

    // The start of the library as the program does it publishes the archive's lists and filters.
    void contextAfterInit()
    {
        SettingsManager::init(qApp, nullptr);
        QQmlEngine engine;
        LMVCommon::init(engine.rootContext());
        for (const char *name : {"userModel", "patientsModel", "instituteModel", "protocolsFilter", "docPreviewsFilter",
                                 "studyFilter", "documentFilter", "patientFilter", "tagsFilter", "filesFilter",
                                 "protocolModel", "tagModel", "presetManager"}) {
            QObject *object = engine.rootContext()->contextProperty(name).value<QObject *>();
            QVERIFY2(object, name);
            // A child of the root context is deleted along with it, so these objects last no
            // longer than the engine.
            QCOMPARE(object->parent(), engine.rootContext());
        }
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\nimport Brivane 1.0\nimport ROIs 1.0\n"
                          "Item { GraphValues {} TimedList {} ROI_Rectangle {} ROI_Ellipse {} ROI_Polygon {}\n"
                          "  property StudyEntity s: StudyEntity {}\n property Patient p: Patient {}\n"
                          "  property User u: User {}\n property Institute i: Institute {}\n"
                          "  property Protocol pr: Protocol {}\n property Tag t: Tag {} }",
                          QUrl("inline.qml"));
        // Declared after the engine and component, the item is destroyed before them.
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        storage::closeDatabase();
    }

    void moduleImports()
    {
        QQmlEngine engine;
        LMVCommon::registerTypes(engine.rootContext());
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\nimport LMVCommon 1.0\n"
                          "GlobalStyle { property string t: TimeUtils.secondsToTimeString(65) }",
                          QUrl("inline.qml"));
        std::unique_ptr<QObject> style(component.create());
        QVERIFY2(style, qPrintable(component.errorString()));
        QCOMPARE(style->property("buttonYes").toInt(), 16384);
        // 65 seconds are one minute and five seconds, each padded to two digits.
        QCOMPARE(style->property("t").toString(), QString("01:05"));
        // Paths starting with ":/" are looked up in Qt's resource system, so the image and the
        // qmldir must be built into the running program.
        QVERIFY(QFile::exists(":/LMV_Common/images/ok.png"));
        QVERIFY(QFile::exists(":/LMV_Common/qml/qmldir"));
    }
};

QTEST_MAIN(TestLibraryRegistration)
#include "tst_library_registration.moc"
