/*
 * Keeps a map from internal names to displayed texts, filled by addConversionEntry() and read by
 * getFriendlyName(), in a shared object that init() creates and uninit() deletes.
 */
#include "StringsManager.h"

#include <QQmlContext>

namespace {
StringsManager *instance = nullptr;
const QString kUndefined = QStringLiteral("--UNDEFINED--");
} // namespace

StringsManager::StringsManager(QObject *parent)
    : QObject(parent)
{
}

StringsManager::~StringsManager()
{
    if (instance == this)
        instance = nullptr;
}

void StringsManager::init(QObject *parent, QQmlContext *context)
{
    if (!instance)
        instance = new StringsManager(parent);
    if (context)
        context->setContextProperty(QStringLiteral("stringsManager"), instance);
}

void StringsManager::uninit()
{
    if (instance)
        instance->m_names.clear();
    delete instance;
    instance = nullptr;
}

StringsManager *stringsManager()
{
    return instance;
}

void StringsManager::addConversionEntry(const QString &name0, const QString &name1)
{
    // Adding a name again replaces its earlier text.
    m_names.insert(name0, name1);
}

QString StringsManager::getFriendlyName(const QString &name) const
{
    // An unknown name yields an empty string here, so one test covers both missing and empty
    // texts.
    const QString friendly = m_names.value(name);
    return friendly.isEmpty() ? kUndefined : friendly;
}
