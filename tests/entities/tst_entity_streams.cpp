/*
 * Pins down the binary form of the entity classes: objects are written to memory, compared with
 * bytes put together by hand, and read back into empty ones. The export form carries the row id,
 * identifier and both dates; the data-file form written by operator<< leaves them out. The fill()
 * functions and the matching Fields functions must hold the same values in the same order, so a
 * change to one needs the same change to the other. Further tests feed in older versions, cut
 * streams and headers that do not fit. No archive is opened.
 */
#include "Institute.h"
#include "LMVStream.h"
#include "Patient.h"
#include "Protocol.h"
#include "StreamBytes.h"
#include "Tag.h"
#include "User.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QDateTime kCreated(QDate(2020, 1, 1), QTime(12, 0, 0), Qt::UTC);
const QDateTime kModified(QDate(2021, 2, 3), QTime(4, 5, 6, 789), Qt::UTC);

QByteArray exportForm(const LMVModel &object)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    storage::prepareStream(s);
    // A failed export returns this text, which matches no expected byte string, so the failure
    // shows up in the caller's comparison.
    if (!LMVModel::exportObject(s, &object))
        return QByteArray("export failed");
    return bytes;
}

QByteArray dataFileForm(const LMVModel &object)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    storage::prepareStream(s);
    s << object;
    return bytes;
}

bool importBytes(const QByteArray &bytes, LMVModel *object)
{
    QDataStream s(bytes);
    storage::prepareStream(s);
    unsigned int magic = 0, version = 0;
    return LMVModel::importObject(s, object, magic, version);
}

// operator>> gives no success flag, so the stream's status is handed back. It tells of a cut
// stream, not of a header that does not fit.
QDataStream::Status readDataFile(const QByteArray &bytes, LMVModel &object)
{
    QDataStream s(bytes);
    storage::prepareStream(s);
    s >> object;
    return s.status();
}

void setCommon(LMVModel &m, int id, const QString &idLmv)
{
    m.setId(id);
    m.setIdLmv(idLmv);
    m.set_creation_date(kCreated);
    m.set_modification_date(kModified);
}

// Magic and version are bare numbers; what follows them is written as variants. The returned
// reference is the caller's own b, so calls chained to it append there.
Bytes &common(Bytes &b, quint32 magic, quint32 version, int id, const QString &idLmv, bool exportForm)
{
    // A null string as a variant takes nine bytes: type 0000000a, flag 00, then the length
    // ffffffff.
    b.u32(magic).u32(version).vString(QString()); // objectName
    if (exportForm)
        b.vInt(id).vString(idLmv).vUtc(kCreated).vUtc(kModified);
    return b;
}

// Every stored property of `a` equals that of `b`.
void compareStored(const QObject &a, const QObject &b)
{
    const QMetaObject *mo = a.metaObject();
    // Starting at 0 takes in inherited properties too. A failing QVERIFY2 names the property that
    // differs, but it only leaves this helper, not the test function that called it.
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (p.isStored(&a))
            QVERIFY2(p.read(&a) == p.read(&b), p.name());
    }
}

void fill(Patient &p)
{
    setCommon(p, 7, QStringLiteral("P200101120000000"));
    p.set_first_name(QStringLiteral("Anna"));
    p.set_last_name(QStringLiteral("Rossi"));
    p.set_sex(QStringLiteral("F"));
    p.set_birthdate(QDate(1970, 5, 6));
    p.set_address_city(QStringLiteral("Torino"));
    // Two characters outside ASCII show the byte order: they must appear as 00fc and 20ac, high
    // byte first.
    p.set_notes(QStringLiteral("note \u00fc\u20ac"));
}

// The 16 values follow the property order of the class, with nulls where fill() sets nothing. b is
// a copy, so the caller has to assign the result. Version 1 streams end with the same fields.
Bytes patientFields(Bytes b)
{
    return b.vString("Anna").vString(QString()).vString("Rossi").vString("F").vDate(QDate(1970, 5, 6))
        .vString(QString()).vString(QString()).vString("Torino").vString(QString()).vString(QString())
        .vString(QString()).vString(QString()).vString(QString()).vString(QString()).vString(QString())
        .vString(QStringLiteral("note \u00fc\u20ac"));
}

void fill(Institute &i)
{
    setCommon(i, 3, QStringLiteral("X200101120000000"));
    i.set_name(QStringLiteral("Ospedale"));
    i.set_address_street(QStringLiteral("Via Roma"));
    i.set_address_number(QStringLiteral("1"));
    i.set_email(QStringLiteral("a@b.it"));
}

Bytes instituteFields(Bytes b)
{
    return b.vString("Ospedale").vString("Via Roma").vString("1").vString(QString()).vString(QString())
        .vString(QString()).vString(QString()).vString(QString()).vString(QString()).vString("a@b.it");
}

void fill(User &u)
{
    setCommon(u, 5, QStringLiteral("X1234"));
    u.set_username(QStringLiteral("doc"));
    u.set_first_name(QStringLiteral("Marco"));
    u.set_last_name(QStringLiteral("Bianchi"));
    u.set_permissions(13);
    u.set_password_hint(QStringLiteral("hint"));
    u.set_birthdate(QDate(1980, 12, 31));
    u.set_email(QStringLiteral("m@b.it"));
}

// No password is among these nine values. A further stored property would lengthen the stream and
// fail the comparison.
Bytes userFields(Bytes b)
{
    return b.vString("doc").vString("Marco").vString(QString()).vString("Bianchi").vUInt(13).vString("hint")
        .vDate(QDate(1980, 12, 31)).vString(QString()).vString("m@b.it");
}
} // namespace

class TestEntityStreams : public QObject
{
    Q_OBJECT

private slots:
    void goldenBytes_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<bool>("exportForm");
        QTest::newRow("Patient export") << "Patient" << true;
        QTest::newRow("Patient data file") << "Patient" << false;
        QTest::newRow("Institute export") << "Institute" << true;
        QTest::newRow("Institute data file") << "Institute" << false;
        QTest::newRow("Tag export") << "Tag" << true;
        QTest::newRow("Tag data file") << "Tag" << false;
        QTest::newRow("Protocol export") << "Protocol" << true;
        QTest::newRow("Protocol data file") << "Protocol" << false;
        QTest::newRow("User export") << "User" << true;
        QTest::newRow("User data file") << "User" << false;
    }

    // Both forms byte for byte, then read back into an equal object.
    void goldenBytes()
    {
        QFETCH(QString, cls);
        QFETCH(bool, exportForm);

        std::unique_ptr<LMVModel> object, copy;
        Bytes b;
        if (cls == "Patient") {
            auto *p = new Patient;
            fill(*p);
            object.reset(p);
            copy.reset(new Patient);
            b = patientFields(common(b, 0xDE5C57FF, 2, 7, "P200101120000000", exportForm));
        } else if (cls == "Institute") {
            auto *i = new Institute;
            fill(*i);
            object.reset(i);
            copy.reset(new Institute);
            // Institute, Tag and Protocol share this magic, so it does not tell these three apart.
            b = instituteFields(common(b, 0xEFFBC850, 2, 3, "X200101120000000", exportForm));
        } else if (cls == "Tag") {
            auto *t = new Tag;
            setCommon(*t, -2, "X502");
            t->set_name("Anterior Right");
            t->set_description("description");
            t->setSystem(true);
            object.reset(t);
            copy.reset(new Tag);
            common(b, 0xEFFBC850, 1, -2, "X502", exportForm).vString("Anterior Right").vString("description").vBool(true);
        } else if (cls == "Protocol") {
            auto *p = new Protocol;
            setCommon(*p, 4, "X200101120000001");
            p->set_name("Carotid");
            object.reset(p);
            copy.reset(new Protocol);
            common(b, 0xEFFBC850, 1, 4, "X200101120000001", exportForm).vString("Carotid").vString(QString());
        } else {
            auto *u = new User;
            fill(*u);
            object.reset(u);
            copy.reset(new User);
            b = userFields(common(b, 0xD0E687B0, 2, 5, "X1234", exportForm));
        }

        const QByteArray written = exportForm ? exportForm_(*object) : dataFileForm(*object);
        QCOMPARE(written.toHex(), b.data.toHex());

        if (exportForm) {
            QVERIFY(importBytes(written, copy.get()));
            compareStored(*object, *copy);
        } else {
            QCOMPARE(readDataFile(written, *copy), QDataStream::Ok);
            QVERIFY(copy->hasValidData());
            // The data-file form leaves the row id, identifier and dates to the database row.
            QCOMPARE(copy->id(), -1);
            // The copy has no row id or dates to compare, so it is written again: equal bytes mean
            // that the fields of this form were read back.
            QCOMPARE(dataFileForm(*copy).toHex(), written.toHex());
        }
    }

    void truncatedStreamsFail_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::newRow("Patient") << "Patient";
        QTest::newRow("Institute") << "Institute";
        QTest::newRow("User") << "User";
    }

    void truncatedStreamsFail()
    {
        QFETCH(QString, cls);
        std::unique_ptr<LMVModel> object, copy;
        if (cls == "Patient") {
            auto *p = new Patient;
            fill(*p);
            object.reset(p);
            copy.reset(new Patient);
        } else if (cls == "Institute") {
            auto *i = new Institute;
            fill(*i);
            object.reset(i);
            copy.reset(new Institute);
        } else {
            auto *u = new User;
            fill(*u);
            object.reset(u);
            copy.reset(new User);
        }
        QByteArray bytes = exportForm_(*object);
        // The last value is a string in all three classes. Without its final three bytes its
        // length promises more than is left, so the reader gets as far as the last value before it
        // fails.
        bytes.chop(3);
        QVERIFY(!importBytes(bytes, copy.get()));
        QVERIFY(!importBytes(QByteArray::fromHex("DE5C"), copy.get()));

        QByteArray data = dataFileForm(*object);
        data.chop(3);
        QVERIFY(readDataFile(data, *copy) != QDataStream::Ok);
        QVERIFY(!copy->hasValidData());
    }

    void patientVersion1()
    {
        Bytes b;
        // Version 1 puts the patient ID after the two dates, where version 2 has it between the
        // row id and the dates.
        b.u32(0xDE5C57FF).u32(1).vString(QString()).vInt(9).vUtc(kCreated).vUtc(kModified).vString("PAT-42");
        b = patientFields(b);
        Patient p;
        QVERIFY(importBytes(b.data, &p));
        QCOMPARE(p.idLmv(), QString("PAT-42"));
        QCOMPARE(p.id(), 9);
        QCOMPARE(p.creation_date(), kCreated);
        QCOMPARE(p.getFirstName(), QString("Anna"));
        QCOMPARE(p.getBirthDate(), QDate(1970, 5, 6));
        QCOMPARE(p.notes(), QStringLiteral("note \u00fc\u20ac"));

        QByteArray cut = b.data;
        // The note has 7 characters, so 14 bytes; cutting 10 leaves 4 behind a length of 14.
        cut.chop(10);
        Patient q;
        QVERIFY(!importBytes(cut, &q));

        Bytes v0;
        v0.u32(0xDE5C57FF).u32(0).vString(QString());
        QVERIFY(!importBytes(v0.data, &q));
    }

    void instituteVersion1()
    {
        Bytes b;
        // Version 1 of an institute has no identifier, so idLmv() stays empty after the import.
        // The ten fields after the dates are those of version 2.
        b.u32(0xEFFBC850).u32(1).vString(QString()).vInt(3).vUtc(kCreated).vUtc(kModified);
        b = instituteFields(b);
        Institute i;
        QVERIFY(importBytes(b.data, &i));
        QCOMPARE(i.idLmv(), QString());
        QCOMPARE(i.id(), 3);
        QCOMPARE(i.name(), QString("Ospedale"));
        QCOMPARE(i.email(), QString("a@b.it"));

        QByteArray cut = b.data;
        cut.chop(4);
        Institute j;
        QVERIFY(!importBytes(cut, &j));

        Bytes v0;
        v0.u32(0xEFFBC850).u32(0).vString(QString());
        QVERIFY(!importBytes(v0.data, &j));
    }

    void userVersion1()
    {
        Bytes b;
        // Version 1 of a user holds only personal data after the dates: three names, birth date,
        // telephone number and e-mail. What it lacks is left alone, as the user name set before
        // the import shows.
        b.u32(0xD0E687B0).u32(1).vString(QString()).vInt(12).vUtc(kCreated).vUtc(kModified)
            .vString("Marco").vString("M").vString("Bianchi").vDate(QDate(1980, 12, 31)).vString("0123").vString("m@b.it");
        User u;
        u.set_username("kept");
        QVERIFY(importBytes(b.data, &u));
        QCOMPARE(u.id(), 12);
        QCOMPARE(u.getFirst_name(), QString("Marco"));
        QCOMPARE(u.getMiddle_name(), QString("M"));
        QCOMPARE(u.getBirthdate(), QDate(1980, 12, 31));
        QCOMPARE(u.getTelephone_number(), QString("0123"));
        QCOMPARE(u.getEmail(), QString("m@b.it"));
        QCOMPARE(u.getUsername(), QString("kept"));
        QCOMPARE(u.idLmv(), QString());

        QByteArray cut = b.data;
        cut.chop(2);
        User v;
        QVERIFY(!importBytes(cut, &v));
        QCOMPARE(v.id(), -1); // nothing applied from a cut stream
    }

    void mismatchedStreams()
    {
        Tag tag;
        tag.set_name("kept");

        // Another class's magic.
        Bytes other;
        other.u32(0xDE5C57FF).u32(1);
        QVERIFY(!importBytes(other.data, &tag));
        QVERIFY(!tag.hasValidData());
        // The stream did not run out, so its status stays Ok; hasValidData() is what tells that
        // the header belongs to another class.
        QCOMPARE(readDataFile(other.data, tag), QDataStream::Ok);
        QVERIFY(!tag.hasValidData());

        // A newer version: refused, nothing read.
        Bytes newer;
        // Tag is at version 1, so 2 is too new. The status of the second read is not looked at:
        // the unchanged name shows that no value was taken over.
        newer.u32(0xEFFBC850).u32(2).vString(QString()).vString("new name").vString(QString()).vBool(false);
        QVERIFY(!importBytes(newer.data, &tag));
        readDataFile(newer.data, tag);
        QVERIFY(!tag.hasValidData());
        QCOMPARE(tag.name(), QString("kept"));

        // A data file cut inside the second property keeps the first one.
        Bytes cut;
        // The string's length promises 20 bytes and nothing follows. Unlike the version 1 import
        // of a user, this reader sets properties as it goes, so a failed read can leave the object
        // partly changed.
        cut.u32(0xEFFBC850).u32(1).vString(QString()).vString("first").header(10).u32(20);
        QVERIFY(readDataFile(cut.data, tag) != QDataStream::Ok);
        QCOMPARE(tag.name(), QString("first"));
        QVERIFY(!tag.hasValidData());
    }

    // deserialize() reads the data-file form like operator>> but answers with a bool, which is
    // false for a cut stream as well as for an unknown version such as 7.
    void strictDeserialize()
    {
        Protocol p;
        p.set_name("Carotid");
        p.set_description("d");
        const QByteArray bytes = dataFileForm(p);
        Protocol q;
        QDataStream s(bytes);
        storage::prepareStream(s);
        QVERIFY(q.deserialize(s));
        QCOMPARE(q.name(), QString("Carotid"));

        QByteArray cut = bytes;
        // One byte is enough: the description d ends in 0064, and the 64 is lost.
        cut.chop(1);
        QDataStream t(cut);
        storage::prepareStream(t);
        Protocol r;
        QVERIFY(!r.deserialize(t));

        Bytes wrong;
        wrong.u32(0xEFFBC850).u32(7);
        QDataStream w(wrong.data);
        storage::prepareStream(w);
        QVERIFY(!r.deserialize(w));
    }

    void fileOverloads()
    {
        QTemporaryDir dir;
        Patient p;
        fill(p);
        const QString path = dir.filePath("patient.bin");
        // The overload taking a path adds nothing of its own to the file, whose bytes equal those
        // of the export in memory.
        QVERIFY(LMVModel::exportObject(path, &p));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().toHex(), exportForm_(p).toHex());
        Patient q;
        QVERIFY(LMVModel::importObject(path, &q));
        QCOMPARE(q.idLmv(), p.idLmv());
        Patient r;
        QVERIFY(!LMVModel::importObject(dir.filePath("missing.bin"), &r));
        QVERIFY(!r.hasValidData());
        QVERIFY(!LMVModel::exportObject(dir.filePath("no/such/folder/x.bin"), &p));
    }

    void nullValue()
    {
        QCOMPARE(LMVModel::nullValue(), 3.4028234663852886e38);
        QVERIFY(!LMVModel::isValid(LMVModel::nullValue()));
        // Zero and NaN both count as valid; only the marker value is refused here, so isValid()
        // does not filter out NaN.
        QVERIFY(LMVModel::isValid(0));
        QVERIFY(LMVModel::isValid(std::numeric_limits<double>::quiet_NaN()));
    }

private:
    // Inside goldenBytes() the fetched bool exportForm hides the free function of the same name;
    // this member gives it a name that can still be called there.
    static QByteArray exportForm_(const LMVModel &o) { return exportForm(o); }
};

// These tests need no window, so a QCoreApplication is enough. The moc output has to be included
// below because the Q_OBJECT class is declared in this .cpp; without it linking fails.
QTEST_GUILESS_MAIN(TestEntityStreams)
#include "tst_entity_streams.moc"
