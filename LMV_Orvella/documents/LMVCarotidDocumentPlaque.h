/*
 * Keeps one plaque analysis as Qt properties and turns it into text and files on request. The
 * setters only store: no signals are declared, so a view has to read the values again after a
 * change. Diameters, stenoses and calibration are kept as given and not recomputed when borders or
 * lines change, so the caller must set matching values. Plaques are held as variants and converted
 * one at a time through plaqueAt. Each field in the table row must also have its property named in
 * ResultsProperties, as a merge reads no others.
 */
#pragma once

// The result of a plaque analysis on a still image: the traced borders and centre line, the
// vessel diameters and stenoses, the grey references and one record per traced plaque.

#include "PlaqueData.h"
#include "StudyDocument.h"

#include <QImage>
#include <QLineF>
#include <QPolygonF>

class LMVCarotidDocumentPlaque : public StudyDocument
{
    Q_OBJECT
    Q_INTERFACES(StudyDocument)
    // The stored properties exportGetResultsDocument reads: a merge reads only these of the data file.
    Q_CLASSINFO("ResultsProperties",
                "calibrationValue minDiam maxDiam stenosi stenosiCirc plaques blackValue "
                "whiteValue")
    Q_PROPERTY(QLineF calibrationLine READ calibrationLine WRITE setCalibrationLineValue)
    Q_PROPERTY(double calibrationLogicalLength READ calibrationLogicalLength WRITE setCalibrationLogicalLength)
    Q_PROPERTY(double calibrationValue READ calibrationValue WRITE setCalibrationValue)
    Q_PROPERTY(double minDiam READ minDiam WRITE setMinDiam)
    Q_PROPERTY(double maxDiam READ maxDiam WRITE setMaxDiam)
    Q_PROPERTY(double stenosi READ stenosi WRITE setStenosi)
    Q_PROPERTY(double stenosiCirc READ stenosiCirc WRITE setStenosiCirc)
    Q_PROPERTY(QPolygonF border0 READ border0 WRITE setBorder0)
    Q_PROPERTY(QPolygonF border1 READ border1 WRITE setBorder1)
    Q_PROPERTY(QPolygonF centerLine READ centerLine WRITE setCenterLine)
    Q_PROPERTY(QVariantList plaques READ plaques WRITE setPlaques RESET resetPlaques)
    Q_PROPERTY(int blackValue READ blackValue WRITE setBlackValue)
    Q_PROPERTY(int whiteValue READ whiteValue WRITE setWhiteValue)

public:
    // Must differ from the IMT document's 0x1502BA36, so that the two kinds can be told apart
    // through the base class.
    static constexpr unsigned int ClassMagic = 0x1502BA40;
    static constexpr unsigned int ClassVersion = 1;

    // Q_INVOKABLE allows the meta-object system to create an instance at run time, with the parent
    // left out or given.
    Q_INVOKABLE explicit LMVCarotidDocumentPlaque(QObject *parent = nullptr);

    unsigned int getClassMagic() const override { return ClassMagic; }
    unsigned int getClassVersion() const override { return ClassVersion; }
    QString getDocumentType() const override;
    QString getDocumentFriendlyType() const override;
    bool exportToUI() override;
    QString getPreview() override;
    void getDocValues(QVariantMap &values) override;
    // The heading depends on this document's plaque count, so it fits the rows of documents with
    // the same count and is too short or too long for others.
    QString exportGetHeaderDocument(char separator) override;
    QString exportGetResultsDocument(char separator) override;
    QString getReportTemplateLocation() override;
    QString getReportStyleLocation() override;
    // May call load before it reads the members, namely when the maximum diameter is not positive.
    // The directory argument is not used.
    bool fillReport(QVariantMap &values, const QDir &workDir) override;

    // Same member as the calibrationLine property, given as two end points; the calibration value
    // is left as it was.
    Q_INVOKABLE void setCalibrationLine(QPointF p1, QPointF p2) { m_calibrationLine = QLineF(p1, p2); }
    Q_INVOKABLE QPointF getCalibrationLineP1() const { return m_calibrationLine.p1(); }
    Q_INVOKABLE QPointF getCalibrationLineP2() const { return m_calibrationLine.p2(); }
    Q_INVOKABLE bool saveImage(QImage img, QString path);
    // The size getters give the number of points, 0 for a border or centre line that was never
    // traced, without handing out a copy of the polygon.
    Q_INVOKABLE int getBorder0Size() const { return m_border0.size(); }
    Q_INVOKABLE int getBorder1Size() const { return m_border1.size(); }
    Q_INVOKABLE int getCenterLineSize() const { return m_centerLine.size(); }

    QLineF calibrationLine() const { return m_calibrationLine; }
    void setCalibrationLineValue(const QLineF &line) { m_calibrationLine = line; }
    double calibrationLogicalLength() const { return m_calibrationLogicalLength; }
    void setCalibrationLogicalLength(double v) { m_calibrationLogicalLength = v; }
    double calibrationValue() const { return m_calibrationValue; }
    // In pixels per millimetre, as its column title says; at 20.0, a diameter of 130 pixels is 6.5
    // mm.
    void setCalibrationValue(double v) { m_calibrationValue = v; }
    double minDiam() const { return m_minDiam; }
    void setMinDiam(double v) { m_minDiam = v; }
    double maxDiam() const { return m_maxDiam; }
    void setMaxDiam(double v) { m_maxDiam = v; }
    double stenosi() const { return m_stenosi; }
    void setStenosi(double v) { m_stenosi = v; }
    double stenosiCirc() const { return m_stenosiCirc; }
    void setStenosiCirc(double v) { m_stenosiCirc = v; }
    QPolygonF border0() const { return m_border0; }
    void setBorder0(const QPolygonF &p) { m_border0 = p; }
    QPolygonF border1() const { return m_border1; }
    void setBorder1(const QPolygonF &p) { m_border1 = p; }
    QPolygonF centerLine() const { return m_centerLine; }
    void setCenterLine(const QPolygonF &p) { m_centerLine = p; }
    QVariantList plaques() const { return m_plaques; }
    // Accepts any elements without checking them. One that does not convert to PlaqueData still
    // counts towards the number of plaques and is exported as an empty record.
    void setPlaques(const QVariantList &plaques) { m_plaques = plaques; }
    // Empties the plaque list only; diameters, stenoses and grey references keep their values.
    void resetPlaques() { m_plaques.clear(); }
    int blackValue() const { return m_blackValue; }
    void setBlackValue(int v) { m_blackValue = v; }
    int whiteValue() const { return m_whiteValue; }
    void setWhiteValue(int v) { m_whiteValue = v; }

    // A plaque record; an element that is no plaque counts as an empty record.
    PlaqueData plaqueAt(int i) const;

private:
    QLineF m_calibrationLine;
    // Starts at 0.0 rather than at the null value used for the calibration value below.
    double m_calibrationLogicalLength = 0.0;
    // This and the four figures after it have no initialiser; the constructor sets them to the
    // null value, and a figure added here needs the same.
    double m_calibrationValue;
    double m_minDiam;
    double m_maxDiam;
    double m_stenosi;
    double m_stenosiCirc;
    QPolygonF m_border0;
    QPolygonF m_border1;
    QPolygonF m_centerLine;
    // The order matters: the position in the list decides the plaque's number in headings and
    // report keys, so removing the first record renumbers the rest.
    QVariantList m_plaques;
    // -1 stands for not set and is shown as dashes; a different starting value would be printed as
    // a grey level.
    int m_blackValue = -1;
    int m_whiteValue = -1;
};
