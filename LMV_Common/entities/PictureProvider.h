#pragma once

#include "lmvglobal.h"

#include <QImage>
#include <QMap>
#include <QQuickImageProvider>
#include <QSet>

// Serves the pictures of operators, institutes, protocols and tags to QML as
// "image://provider/<table>/<row id>", fitted to the requested size without stretching (letterbox
// bands are transparent). Rows without a picture get the table's default picture.
class LMV_COMMON_EXPORT PictureProvider : public QQuickImageProvider
{
public:
    PictureProvider();

    // The one instance, created on first call; the QML engine it is added to owns it.
    static PictureProvider *pictureProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    static QImage fitted(const QImage &image, const QSize &requestedSize);

private:
    QSet<QString> m_tables;
    QMap<QString, QImage> m_defaults;
};
