#pragma once

// The carotid document types: name, stream magic and the (upper-case) file extensions each one
// is made from. A video without extension counts as a video: its extension is the empty text.

#include <QString>
#include <QStringList>

namespace orvella {

struct CarotidDocumentType {
    QString type;
    uint classMagic;
    QStringList supportedFiles;
};

inline const QStringList& videoFiles()
{
    static const QStringList list{QStringLiteral("MP4"), QStringLiteral("AVI"), QStringLiteral("DCM"),
                                  QString(""), QStringLiteral("MOV")};
    return list;
}

inline const QStringList& imageFiles()
{
    static const QStringList list{QStringLiteral("PNG"), QStringLiteral("JPG"), QStringLiteral("JPEG"),
                                  QStringLiteral("BMP"), QStringLiteral("TIF"), QStringLiteral("TIFF")};
    return list;
}

// In the order the module lists them.
inline const QList<CarotidDocumentType>& documentTypes()
{
    static const QList<CarotidDocumentType> table{
        {QStringLiteral("StiffnessAndIMT"), 0x1502BA35u, videoFiles()},
        {QStringLiteral("IMT"), 0x1502BA36u, imageFiles()},
        {QStringLiteral("Plaque"), 0x1502BA40u, imageFiles()},
    };
    return table;
}

// The type of a stream magic; empty when it is no carotid document.
inline QString documentTypeOfMagic(uint classMagic)
{
    for (const CarotidDocumentType& t : documentTypes())
        if (t.classMagic == classMagic)
            return t.type;
    return QString();
}

} // namespace orvella
