/*
 * Keeps a single process-wide map inside a function-local static, so it is built on first use,
 * whichever accessor comes first.
 */
#include "LMVSession.h"

#include <QMap>

namespace session {

namespace {
QMap<QString, QVariant> &values()
{
    static QMap<QString, QVariant> map;
    return map;
}
} // namespace

QVariant getValue(const QString &name)
{
    return values().value(name);
}

void setValue(const QString &name, const QVariant &value)
{
    if (value.isNull())
        values().remove(name);
    else
        values().insert(name, value);
}

} // namespace session
