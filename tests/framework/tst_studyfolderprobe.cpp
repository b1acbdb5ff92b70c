// The study-import probe of the plug-in manager over damaged "study" files: whatever the head of
// the file claims, the probe answers "no module" and the program goes on.
#include "LMVPluginInterface.h"
#include "LMVStream.h"
#include "PluginManager.h"
#include "StudyEntity.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The head of a study record up to its first value, then the raw bytes of that value.
QByteArray studyHead(const QByteArray &firstValue)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    storage::prepareStream(stream);
    stream << quint32(StudyEntity::ClassMagic) << quint32(2);
    bytes += firstValue;
    return bytes;
}

QByteArray variantHeader(quint32 type, quint32 count)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    storage::prepareStream(stream);
    stream << type << quint8(0) << count;
    return bytes;
}

} // namespace

class TestStudyFolderProbe : public QObject
{
    Q_OBJECT

    QTemporaryDir folders;
    QTemporaryDir noPlugins;

private slots:
    void damagedHead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Counts that no bytes of the file back.
        QTest::newRow("list of 2^31-1 values") << studyHead(variantHeader(QMetaType::QVariantList, 0x7fffffff));
        QTest::newRow("map of 2^31-1 values") << studyHead(variantHeader(QMetaType::QVariantMap, 0x7fffffff));
        QTest::newRow("text list of 2^31-1 texts") << studyHead(variantHeader(QMetaType::QStringList, 0x7fffffff));
        // Lists inside lists, as deep as the read head allows.
        QByteArray nested;
        for (int i = 0; i < 100000; ++i)
            nested += variantHeader(QMetaType::QVariantList, 1);
        QTest::newRow("lists nested 100000 deep") << studyHead(nested);
    }

    void damagedHead()
    {
        QFETCH(QByteArray, bytes);
        const QString folder = folders.filePath(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        QFile file(QDir(folder).filePath("study"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        file.close();

        PluginManager manager(nullptr, nullptr, noPlugins.path());
        const QVariant found = manager.pluginForStudyImport(QUrl::fromLocalFile(folder));
        QVERIFY(!found.value<LMVPluginInterface *>());
    }
};

QTEST_MAIN(TestStudyFolderProbe)
#include "tst_studyfolderprobe.moc"
