#pragma once

#include "lmvglobal.h"
#include <QMap>
#include <QObject>
#include <QString>

class QQmlContext;

// The friendly-name table ("stringsManager" in QML): internal names of plug-in types, document
// types and modalities mapped to the texts shown to users.
class LMV_COMMON_EXPORT StringsManager : public QObject
{
    Q_OBJECT

public:
    explicit StringsManager(QObject *parent = nullptr);
    ~StringsManager() override;

    static void init(QObject *parent, QQmlContext *context);
    static void uninit();

    Q_INVOKABLE void addConversionEntry(const QString &name0, const QString &name1);
    // "--UNDEFINED--" when the name has no friendly name or an empty one.
    Q_INVOKABLE QString getFriendlyName(const QString &name) const;

private:
    QMap<QString, QString> m_names;
};

LMV_COMMON_EXPORT StringsManager *stringsManager();
