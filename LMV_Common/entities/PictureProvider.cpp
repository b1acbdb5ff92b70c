/*
 * Answers QML image requests from the picture column of a few archive tables. requestImage()
 * splits the id into table and row, reads the stored bytes and passes the decoded image, or the
 * table's default, through fitted(). The table list and default pictures are filled in the
 * constructor and only read afterwards.
 */
#include "PictureProvider.h"

#include "LMVDatabase.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QSqlQuery>

namespace {
PictureProvider *s_instance = nullptr;
} // namespace

PictureProvider::PictureProvider() : QQuickImageProvider(QQmlImageProviderBase::Image)
{
    m_tables = {QStringLiteral("operators"), QStringLiteral("institutes"), QStringLiteral("protocols"),
                QStringLiteral("tags")};
    m_defaults.insert(QStringLiteral("operators"), QImage(QStringLiteral(":///images/default_operator.png")));
    m_defaults.insert(QStringLiteral("institutes"), QImage(QStringLiteral(":///images/default_institute.png")));
    m_defaults.insert(QStringLiteral("protocols"), QImage(QStringLiteral(":///images/default_protocol.png")));
    m_defaults.insert(QStringLiteral("tags"), QImage(QStringLiteral(":///images/default_tag.png")));
}

PictureProvider *PictureProvider::pictureProvider()
{
    // The lock keeps two threads making the first call together from each creating an instance.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (!s_instance)
        s_instance = new PictureProvider();
    return s_instance;
}

QImage PictureProvider::fitted(const QImage &image, const QSize &requestedSize)
{
    // A size of 0 x 0 or with a negative side asks for no scaling. One side may be zero, as in 100
    // x 0, and is then worked out from the picture's proportions.
    if (!requestedSize.isValid() || requestedSize.isNull() || image.isNull())
        return image;
    QImage scaled;
    QSize canvasSize;
    if (requestedSize.width() > 0 && requestedSize.height() > 0) {
        scaled = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (scaled.size() == requestedSize)
            return scaled;
        canvasSize = requestedSize;
    } else if (requestedSize.width() > 0) {
        scaled = image.scaledToWidth(requestedSize.width(), Qt::SmoothTransformation);
        canvasSize = scaled.size();
    } else {
        scaled = image.scaledToHeight(requestedSize.height(), Qt::SmoothTransformation);
        canvasSize = scaled.size();
    }
    // A 400 x 200 picture requested at 100 x 100 scales to 100 x 50 and is drawn at y = (100 - 50)
    // / 2 = 25, leaving 25 transparent rows above and below.
    QImage canvas(canvasSize, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawImage(QPoint((canvasSize.width() - scaled.width()) / 2, (canvasSize.height() - scaled.height()) / 2),
                      scaled);
    painter.end();
    return canvas;
}

QImage PictureProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    Q_UNUSED(size)
    const QStringList parts = id.split(QLatin1Char('/'));
    const QString table = parts.value(0);
    // The table name is pasted into the SQL text below, because an identifier cannot be a bound
    // value; only names from this fixed set get that far.
    if (!m_tables.contains(table))
        return QImage();
    // Without a row part no row can match; the default picture answers.
    const QString rowId = parts.value(1);

    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("SELECT picture FROM %1 WHERE id = :id AND picture IS NOT NULL").arg(table));
    query.bindValue(QStringLiteral(":id"), rowId);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("PictureProvider::requestImage"), query);
        return fitted(m_defaults.value(table), requestedSize);
    }
    // The WHERE clause drops null pictures, so a missing row and a row without a picture both end
    // at the default below.
    if (query.next())
        return fitted(QImage::fromData(query.value(0).toByteArray()), requestedSize);
    return fitted(m_defaults.value(table), requestedSize);
}
