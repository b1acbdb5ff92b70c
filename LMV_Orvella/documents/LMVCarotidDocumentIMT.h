/*
 * Exposes one measurement as Qt properties, so that its fields can be reached by name as well as
 * through the accessors. Properties with a NOTIFY signal tell listeners about changes; the others
 * are plain storage and have to be read again. The overrides build their text from the members at
 * each call and cache nothing, so they reflect the setters called so far. A column added to
 * exportGetResultsDocument also needs its property name in ResultsProperties, because a merge
 * reads only the properties listed there.
 */
#pragma once

// The result of one IMT measurement on a still image: IMT statistics, mean lumen diameter, the
// region of interest, the calibration line and the wall borders found.

#include "RectExt.h"
#include "StudyDocument.h"

#include <QImage>
#include <QLineF>
#include <QPointF>

class LMVCarotidDocumentIMT : public StudyDocument
{
    Q_OBJECT
    Q_INTERFACES(StudyDocument)
    // The stored properties exportGetResultsDocument reads: a merge reads only these of the data file.
    Q_CLASSINFO("ResultsProperties",
                "calibrationValue meanIMT minIMT maxIMT stdDevIMT meanDiameter")
    Q_PROPERTY(double meanDiameter READ meanDiameter WRITE setMeanDiameter NOTIFY instantDiameterChanged)
    Q_PROPERTY(double meanIMT READ meanIMT WRITE setMeanIMT NOTIFY imtChanged)
    Q_PROPERTY(double maxIMT READ maxIMT WRITE setMaxIMT)
    Q_PROPERTY(double minIMT READ minIMT WRITE setMinIMT)
    Q_PROPERTY(double stdDevIMT READ stdDevIMT WRITE setStdDevIMT)
    Q_PROPERTY(RectExt roiDiameter READ roiDiameter WRITE setRoiDiameter NOTIFY roiDiameterChanged)
    Q_PROPERTY(QLineF calibrationLine READ calibrationLine WRITE setCalibrationLineValue)
    Q_PROPERTY(double calibrationLogicalLength READ calibrationLogicalLength WRITE setCalibrationLogicalLength)
    Q_PROPERTY(double calibrationValue READ calibrationValue WRITE setCalibrationValue)
    Q_PROPERTY(QPointF centerPoint0 READ centerPoint0 WRITE setCenterPoint0)
    Q_PROPERTY(QPointF centerPoint1 READ centerPoint1 WRITE setCenterPoint1)
    Q_PROPERTY(QVariantList pointsDiameterLI READ pointsDiameterLI WRITE setPointsDiameterLI RESET resetPointsDiameterLI NOTIFY pointsLIDiameterChanged)
    Q_PROPERTY(QVariantList pointsDiameterMA READ pointsDiameterMA WRITE setPointsDiameterMA RESET resetPointsDiameterMA NOTIFY pointsMADiameterChanged)

public:
    // Must stay distinct from the plaque document's 0x1502BA40, as getClassMagic returns it to
    // callers that hold only a StudyDocument.
    static constexpr unsigned int ClassMagic = 0x1502BA36;
    static constexpr unsigned int ClassVersion = 1;

    // Q_INVOKABLE lets the meta-object system create an instance at run time, which needs the
    // constructor to stay public.
    Q_INVOKABLE explicit LMVCarotidDocumentIMT(QObject *parent = nullptr);

    unsigned int getClassMagic() const override { return ClassMagic; }
    unsigned int getClassVersion() const override { return ClassVersion; }
    QString getDocumentType() const override;
    QString getDocumentFriendlyType() const override;
    bool exportToUI() override;
    QString getPreview() override;
    void getDocValues(QVariantMap &values) override;
    QString exportGetHeaderDocument(char separator) override;
    QString exportGetResultsDocument(char separator) override;
    QString getReportTemplateLocation() override;
    QString getReportStyleLocation() override;
    // Not a plain read of the members: it calls load when the mean diameter is not positive. The
    // directory argument is not used.
    bool fillReport(QVariantMap &values, const QDir &workDir) override;

    // Writes the same member as setCalibrationLineValue, from two end points instead of a line.
    // Neither emits a signal or recomputes the calibration value.
    Q_INVOKABLE void setCalibrationLine(QPointF p1, QPointF p2);
    Q_INVOKABLE QPointF getCalibrationLineP1() const { return m_calibrationLine.p1(); }
    Q_INVOKABLE QPointF getCalibrationLineP2() const { return m_calibrationLine.p2(); }
    Q_INVOKABLE bool saveImage(QImage img, QString path);

    double meanDiameter() const { return m_meanDiameter; }
    void setMeanDiameter(double v);
    double meanIMT() const { return m_meanIMT; }
    void setMeanIMT(double v);
    double maxIMT() const { return m_maxIMT; }
    // Maximum, minimum and standard deviation have no signal of their own. Set them before
    // setMeanIMT when a listener to imtChanged reads them too, since that signal is emitted inside
    // setMeanIMT.
    void setMaxIMT(double v) { m_maxIMT = v; }
    double minIMT() const { return m_minIMT; }
    void setMinIMT(double v) { m_minIMT = v; }
    double stdDevIMT() const { return m_stdDevIMT; }
    void setStdDevIMT(double v) { m_stdDevIMT = v; }
    RectExt roiDiameter() const { return m_roiDiameter; }
    void setRoiDiameter(const RectExt &roi);
    QLineF calibrationLine() const { return m_calibrationLine; }
    void setCalibrationLineValue(const QLineF &line) { m_calibrationLine = line; }
    double calibrationLogicalLength() const { return m_calibrationLogicalLength; }
    void setCalibrationLogicalLength(double v) { m_calibrationLogicalLength = v; }
    double calibrationValue() const { return m_calibrationValue; }
    // In pixels per millimetre: at 10.0, a distance of 65 pixels is 6.5 mm. It is not derived here
    // from the calibration line and its logical length, so the caller keeps the three consistent.
    void setCalibrationValue(double v) { m_calibrationValue = v; }
    QPointF centerPoint0() const { return m_centerPoint0; }
    void setCenterPoint0(const QPointF &p) { m_centerPoint0 = p; }
    QPointF centerPoint1() const { return m_centerPoint1; }
    void setCenterPoint1(const QPointF &p) { m_centerPoint1 = p; }
    QVariantList pointsDiameterLI() const { return m_pointsLI; }
    void setPointsDiameterLI(const QVariantList &points);
    // Goes through the setter, so clearing a filled list emits the signal and clearing an empty
    // one does not.
    void resetPointsDiameterLI() { setPointsDiameterLI({}); }
    QVariantList pointsDiameterMA() const { return m_pointsMA; }
    void setPointsDiameterMA(const QVariantList &points);
    void resetPointsDiameterMA() { setPointsDiameterMA({}); }

signals:
    // Belongs to the meanDiameter property despite its name; setMeanDiameter emits it when the
    // value differs.
    void instantDiameterChanged();
    void imtChanged();
    void roiDiameterChanged();
    void pointsLIDiameterChanged();
    void pointsMADiameterChanged();

private:
    // Has no initialiser here, like the other IMT figures and the calibration value: the
    // constructor sets them to the null value, and a new figure needs the same or it starts
    // undefined.
    double m_meanDiameter;
    double m_meanIMT;
    double m_maxIMT;
    double m_minIMT;
    double m_stdDevIMT;
    RectExt m_roiDiameter;
    QLineF m_calibrationLine;
    // Never filled by a screen means no length.
    double m_calibrationLogicalLength = 0.0;
    double m_calibrationValue;
    // Negative coordinates lie outside the picture, so a point that was never placed cannot be
    // mistaken for one at the corner (0, 0).
    QPointF m_centerPoint0{-10, -10};
    QPointF m_centerPoint1{-10, -10};
    QVariantList m_pointsLI;
    QVariantList m_pointsMA;
};
