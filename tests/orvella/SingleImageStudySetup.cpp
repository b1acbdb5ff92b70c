// The single-image screen end to end: "singleFixture" writes the synthetic B-mode still with known
// walls (and the synthetic carotid clip for a video source), makes them into studies through the
// plug-in's study creation, logs the administrator in and reads the archive back.
#include "OrvellaScreenSetup.h"
#include "OrvellaStudyFixture.h"
#include "SyntheticBMode.h"

#include "CanvasManager.h"
#include "ConstrainedSpline.h"
#include "FakeCamera.h"
#include "LMVOrvella.h"
#include "PlaqueData.h"
#include "RectExt.h"

#include <QDate>
#include <QImage>
#include <QPolygonF>
#include <QQmlContext>
#include <QQmlEngine>

class SingleImageFixture : public OrvellaStudyFixture
{
    Q_OBJECT
public:
    SingleImageFixture(LMVOrvella *plugin, QObject *parent)
        : OrvellaStudyFixture(plugin, {QStringLiteral("P21020200000000"), QStringLiteral("Lia"), QStringLiteral("Verdi"),
                                       QDate(1968, 3, 2), QStringLiteral("Ward")}, parent)
    {
    }

    // The still of the plug-in's reference scene (200 x 200; walls at rows 60, 68, 130 and 138:
    // at 10 px/mm the far-wall IMT is 0.800 mm and the diameter 7.800 mm) as a PNG; its path.
    Q_INVOKABLE QString makeStill()
    {
        const QString file = m_temp.filePath(QStringLiteral("carotid_still.png"));
        BModeWalls walls;
        std::vector<uint32_t> pixels = makeBMode(walls);
        QImage image(reinterpret_cast<const uchar *>(pixels.data()), walls.width, walls.height,
                     walls.width * 4, QImage::Format_ARGB32);
        return image.copy().save(file) ? file : QString();
    }

    // A 320 x 260 still whose far wall has its intima only left of column 160 (lumen straight to
    // adventitia right of it); the near wall and the far MA line run across: at 10 px/mm a ROI over
    // the left half measures a far-wall IMT of 0.800 mm, one over the right half none. Its path.
    Q_INVOKABLE QString makeStillWithFarIntimaOnTheLeft()
    {
        const QString file = m_temp.filePath(QStringLiteral("carotid_still_far_intima_left.png"));
        BModeWalls walls;
        walls.width = 320;
        walls.height = 260;
        walls.nearMA = 70;
        walls.nearLI = 78;
        walls.farLI = 170;
        walls.farMA = 178;
        walls.noise = 3;
        std::vector<uint32_t> pixels = makeBMode(walls);
        walls.farLIEdge = false;
        const std::vector<uint32_t> right = makeBMode(walls);
        for (int y = 0; y < walls.height; ++y)
            std::copy(right.begin() + y * walls.width + walls.width / 2, right.begin() + (y + 1) * walls.width,
                      pixels.begin() + y * walls.width + walls.width / 2);
        QImage image(reinterpret_cast<const uchar *>(pixels.data()), walls.width, walls.height,
                     walls.width * 4, QImage::Format_ARGB32);
        return image.copy().save(file) ? file : QString();
    }

    // Cameras opened from now on show the still; restoreCameras() goes back to the system's.
    Q_INVOKABLE void useStillCamera(const QString &still)
    {
        const QImage image(still);
        LiveCamera::setFactory([image](const QString &) {
            return std::make_unique<FakeCamera>(image.size(), [image](int) { return image; });
        });
    }
    Q_INVOKABLE void restoreCameras() { LiveCamera::setFactory({}); }

    // A new carotid single-image study of a still (`isImage`) or a clip (OrvellaStudyFixture::makeStudy).
    Q_INVOKABLE QObject *createStudy(const QString &file, bool isImage)
    {
        return makeStudy(file, isImage, QStringLiteral("SingleImage"));
    }

    // A polygon (a spline's knots, a document's border) as a list of points QML can read.
    Q_INVOKABLE QVariantList points(const QVariant &polygon) const
    {
        QVariantList list;
        for (const QPointF &p : polygon.value<QPolygonF>())
            list << p;
        return list;
    }
    // Whether two lists of plaque records hold the same plaques (place and shape), in order.
    Q_INVOKABLE bool samePlaques(const QVariantList &a, const QVariantList &b) const
    {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a[i].value<PlaqueData>() != b[i].value<PlaqueData>())
                return false;
        return true;
    }
    Q_INVOKABLE QSize imageSize(const QString &path) const { return QImage(path).size(); }
    // An ROI's value form (a document's, or an ROI item's getRectExt()) as centre, size and rotation.
    Q_INVOKABLE QVariantMap roi(const QVariant &value) const
    {
        if (!value.canConvert<RectExt>())
            return {};
        const RectExt r = value.value<RectExt>();
        return {{QStringLiteral("position"), r.position}, {QStringLiteral("size"), r.size},
                {QStringLiteral("rotation"), r.rotation}};
    }
    // The filled outline of each plaque of a canvas, in list order: what the operator sees drawn.
    Q_INVOKABLE QVariantList plaqueOutlines(QObject *canvas) const
    {
        QVariantList outlines;
        const auto *c = qobject_cast<CanvasManager *>(canvas);
        if (!c)
            return outlines;
        for (GraphicalElement *e : c->plaques())
            if (const auto *plaque = qobject_cast<ConstrainedSpline *>(e))
                outlines << QVariant(points(QVariant::fromValue(plaque->areaOutline())));
        return outlines;
    }
};

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    LMVOrvella *plugin = orvellaScreenSetup(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("singleFixture"), new SingleImageFixture(plugin, engine));
}

#include "SingleImageStudySetup.moc"
