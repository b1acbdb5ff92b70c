#include "LMVGraphValues.h"
#include "LMVRegistration.h"
#include "LMVStream.h"
#include "RectExt.h"
#include "TimedList.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

// Registers the library's types the way the program does, then checks the stream names that the
// registrations fix before the QML files run.
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        LMVCommon::registerTypes(engine->rootContext());
        engine->rootContext()->setContextProperty(QStringLiteral("streamNames"), streamNames());
    }

private:
    // Type names as written into streams by variants of the value types.
    static QStringList streamNames()
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        storage::prepareStream(out);
        out << QVariant::fromValue(LMVGraphValues()) << QVariant::fromValue(TimedList())
            << QVariant::fromValue(RectExt());
        QDataStream in(bytes);
        storage::prepareStream(in);
        QVariant a, b, c;
        in >> a >> b >> c;
        QStringList names;
        for (const QVariant &v : {a, b, c})
            names << QString::fromLatin1(v.typeName());
        names << QString::number(QMetaType::type("GraphValues") == qMetaTypeId<LMVGraphValues>());
        names << QString::number(QMetaType::type("AbstractROI::ROI_State") != QMetaType::UnknownType);
        names << QString::number(bytes.contains("LMVGraphValues") && !bytes.contains("\x0cGraphValues"));
        return names;
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_items_qml, Setup)
#include "tst_items_qml.moc"
