/*
 * Turns the inputs of a carotid analysis into diameters, IMT statistics and elastic parameters,
 * then hands them out as exchange file, preview, CSV lines and report. Setters store the inputs
 * and emit signals. computeImplicitValues reduces the two series to means over the analysed
 * window, and computeResults must follow it because it works from those means and the pressures.
 * The exports read the results as last computed, except the count of valid heart cycles, which is
 * taken afresh from the diameter series on each call. One null marker stands for a result that
 * could not be computed and passes through the whole chain.
 */
#include "LMVCarotidDocumentStiffnessAndIMT.h"

#include "CarotidDocumentCommon.h"
#include "DocumentExchange.h"
#include "LMVGraphItem.h"
#include "LMVStream.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMetaProperty>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace orvella;

namespace {
// Column titles in the exact order in which exportGetResultsDocument lists its values; a title
// added, removed or moved here needs the same change there. QT_TRANSLATE_NOOP only marks the texts
// for translation under the "QObject" context, and the lookup happens when the header line is
// built.
const char *const kTitles[] = {
    QT_TRANSLATE_NOOP("QObject", "Calibration Value [px/mm]"),
    QT_TRANSLATE_NOOP("QObject", "Mean IMT [mm]"),
    QT_TRANSLATE_NOOP("QObject", "Minimum IMT [mm]"),
    QT_TRANSLATE_NOOP("QObject", "Maximum IMT [mm]"),
    QT_TRANSLATE_NOOP("QObject", "Std Dev IMT [mm]"),
    QT_TRANSLATE_NOOP("QObject", "Mean Diameter [mm]"),
    QT_TRANSLATE_NOOP("QObject", "Systolic Diameter [mm]"),
    QT_TRANSLATE_NOOP("QObject", "Diastolic Diameter [mm]"),
    QT_TRANSLATE_NOOP("QObject", "Systolic Pressure [mmHg]"),
    QT_TRANSLATE_NOOP("QObject", "Diastolic Pressure [mmHg]"),
    QT_TRANSLATE_NOOP("QObject", "Distension [mm]"),
    QT_TRANSLATE_NOOP("QObject", "Distensibility [10-3*kPa-1]"),
    QT_TRANSLATE_NOOP("QObject", "Compliance [10-6*m2*kPa-1]"),
    QT_TRANSLATE_NOOP("QObject", "Stiffness [m/s]"),
    QT_TRANSLATE_NOOP("QObject", "Young's Modulus [kPa]"),
};

// A circle's area from its diameter is d * d * pi / 4, so no radius is needed: 6 mm gives 36 *
// 0.7854 = 28.27 mm2.
constexpr double kQuarterPi = 0.7853981633974483;
// Pressures are entered in mmHg while the elastic results are per kPa: a difference of 40 mmHg
// becomes 5.333 kPa.
constexpr double kMmHgToKPa = 0.133322368;

// Marks a result that could not be computed. It is kept apart from 0, which would pass for a
// measurement.
double null()
{
    return LMVModel::nullValue();
}

bool valid(double v)
{
    return LMVModel::isValid(v);
}

// A pressure of 0 means that none was entered, so the exchange file gets an empty field rather
// than "0"; 120 gives "120".
QString exchangePressure(int mmHg)
{
    return mmHg == 0 ? QString() : QString::number(mmHg);
}

// A series value at a frame, null outside the series.
double frameValue(const LMVGraphValues &series, int frame)
{
    const QVector<double> *data = series.data();
    // The data export indexes both series with the frame numbers of the diameter series, so the
    // bounds are checked here for a series that has fewer frames.
    return frame >= 0 && frame < data->size() ? data->at(frame) : null();
}

// Paints a series the way the report shows it: 1800 x 400, scrolling over the analysed length.
bool saveGraph(LMVGraphValues &series, double interval, bool timeLabels, const QString &path)
{
    LMVGraphItem item;
    item.setClip(true);
    item.setWidth(1800);
    item.setHeight(400);
    item.setVisualize(LMVGraphItem::ScrollingVisualize);
    item.setScaling(LMVGraphItem::ComputedOnVisibleScaling);
    item.setInterval(interval);
    item.setColor(Qt::black);
    item.setThickness(2.0);
    item.setValueLabelsColor(Qt::black);
    item.setValueLabelsSize(32);
    item.setIntervalsLabels(false);
    if (timeLabels)
        item.setTimeLabels(true);
    // The item works on the caller's series through a pointer, so the series must stay alive until
    // the image has been rendered.
    item.setValues(&series);
    const QImage image = item.renderToImage(Qt::transparent, 24, QImage::Format_ARGB32);
    // Detach the series before the item goes out of scope: it belongs to the caller, and the item
    // must not be left pointing at it.
    item.setValues(nullptr);
    return image.save(path, "PNG");
}
} // namespace

// A new document has all its computed results at the null value, while the pressures start at 0,
// their own sign for missing. The exports can therefore run before any computation and show
// placeholders.
LMVCarotidDocumentStiffnessAndIMT::LMVCarotidDocumentStiffnessAndIMT(QObject *parent)
    : StudyDocument(parent, -1, -1, -1, -1, QImage(), QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc())
    , m_calibrationValue(null())
    , m_meanDiameter(null())
    , m_meanImt(null())
    , m_maxImt(null())
    , m_minImt(null())
    , m_stdImt(null())
    , m_meanDiastolicDiameter(null())
    , m_meanSystolicDiameter(null())
    , m_distension(null())
    , m_pressureVariation(null())
    , m_lumenAreaVariation(null())
    , m_distensibility(null())
    , m_compliance(null())
    , m_stiffness(null())
    , m_youngsModulus(null())
{
    // The start time is derived from the end time and the duration, so a change of either is
    // relayed as startTimeChanged, which in turn triggers validHeartCyclesChanged. One setEndTime
    // call thus raises all three signals, even when the start stays clamped at 0.
    connect(this, &LMVCarotidDocumentStiffnessAndIMT::maxDurationChanged, this,
            &LMVCarotidDocumentStiffnessAndIMT::startTimeChanged);
    connect(this, &LMVCarotidDocumentStiffnessAndIMT::endTimeChanged, this,
            &LMVCarotidDocumentStiffnessAndIMT::startTimeChanged);
    // The cycles counted lie in the analysed window.
    connect(this, &LMVCarotidDocumentStiffnessAndIMT::startTimeChanged, this,
            &LMVCarotidDocumentStiffnessAndIMT::validHeartCyclesChanged);
    connect(this, &LMVCarotidDocumentStiffnessAndIMT::pulsesChanged, this,
            &LMVCarotidDocumentStiffnessAndIMT::validHeartCyclesChanged);
}

// --- properties --------------------------------------------------------------------------------

void LMVCarotidDocumentStiffnessAndIMT::setInstantDiameterValue(const LMVGraphValues &v)
{
    // Storing an equal series is skipped so that listeners do not recount the cycles for nothing.
    if (v == m_instantDiameter)
        return;
    m_instantDiameter = v;
    // The series property itself has no change signal, but the number of valid cycles depends on
    // which frames have a diameter.
    emit validHeartCyclesChanged();
}

void LMVCarotidDocumentStiffnessAndIMT::setInstantDiameter(LMVGraphValues *v)
{
    if (!v)
        return;
    // The contents go into the existing member, so pointers already handed out by
    // instantDiameter() keep pointing at the document's series.
    m_instantDiameter.copyFrom(v);
    emit validHeartCyclesChanged();
}

void LMVCarotidDocumentStiffnessAndIMT::setImtValue(const LMVGraphValues &v)
{
    // No signal is needed for the cycle count here: it rests on the diameter series alone. The IMT
    // statistics change only when computeImplicitValues runs again.
    if (v != m_imt)
        m_imt = v;
}

void LMVCarotidDocumentStiffnessAndIMT::setImt(LMVGraphValues *v)
{
    if (v)
        m_imt.copyFrom(v);
}

void LMVCarotidDocumentStiffnessAndIMT::setDiastolicPressure(int v)
{
    if (v == m_diastolicPressure)
        return;
    // Only the input is stored; the compliance and what follows from it keep their values until
    // computeResults is called.
    m_diastolicPressure = v;
    emit diastolicPressureChanged();
}

void LMVCarotidDocumentStiffnessAndIMT::setSystolicPressure(int v)
{
    if (v == m_systolicPressure)
        return;
    m_systolicPressure = v;
    emit systolicPressureChanged();
}

void LMVCarotidDocumentStiffnessAndIMT::setImtEditing(const QVariantList &v)
{
    if (v == m_imtEditing)
        return;
    // The stored IMT series is not touched: editedImt applies these intervals to a copy each time,
    // so removing an interval from the list brings its values back.
    m_imtEditing = v;
    emit imtEditingChanged();
}

void LMVCarotidDocumentStiffnessAndIMT::setPulses(const QVariantList &v)
{
    if (v == m_pulses)
        return;
    // Besides its own listeners, this signal reaches validHeartCyclesChanged through the
    // connection made in the constructor.
    m_pulses = v;
    emit pulsesChanged();
}

void LMVCarotidDocumentStiffnessAndIMT::setEndTime(double v)
{
    if (v == m_endTime)
        return;
    m_endTime = v;
    emit endTimeChanged();
}

void LMVCarotidDocumentStiffnessAndIMT::setMaxDuration(double v)
{
    if (v == m_maxDuration)
        return;
    m_maxDuration = v;
    emit maxDurationChanged();
}

double LMVCarotidDocumentStiffnessAndIMT::startTime() const
{
    // The window never begins before the recording: with a duration of 10 s, an end at 12 s gives
    // a start at 2 s, and an end at 4 s gives 0 rather than -6.
    return std::max(0.0, m_endTime - m_maxDuration);
}

// --- cycles and computations ---------------------------------------------------------------------

LMVCarotidDocumentStiffnessAndIMT::Pulse LMVCarotidDocumentStiffnessAndIMT::pulseAt(const QVariant &element)
{
    // A short element (the screens always write four entries) counts as a switched-off cycle.
    const QVariantList list = element.toList();
    // The default Pulse has enabled set to false, so returning it untouched is what makes
    // selectedPulses leave a short element out.
    Pulse pulse;
    if (list.size() < 4)
        return pulse;
    pulse.start = list.at(0).toDouble();
    pulse.peak = list.at(1).toDouble();
    pulse.end = list.at(2).toDouble();
    pulse.enabled = list.at(3).toBool();
    return pulse;
}

QList<LMVCarotidDocumentStiffnessAndIMT::Pulse> LMVCarotidDocumentStiffnessAndIMT::selectedPulses() const
{
    const double start = startTime();
    const double end = m_endTime;
    QList<Pulse> selected;
    for (const QVariant &element : m_pulses) {
        const Pulse p = pulseAt(element);
        // A cycle must lie wholly inside the window, bounds included. For a window from 2 to 12 s,
        // a cycle from 1.8 to 2.7 s is dropped and one from 11.2 to 12 s is kept.
        if (p.enabled && start <= p.start && p.end <= end)
            selected << p;
    }
    return selected;
}

LMVGraphValues LMVCarotidDocumentStiffnessAndIMT::editedImt() const
{
    // Work on a copy so that the measured series stays complete and the deletions remain
    // reversible.
    LMVGraphValues copy(m_imt);
    for (const QVariant &interval : m_imtEditing) {
        const QVariantList fromTo = interval.toList();
        // An element with fewer than two entries has no usable interval and is passed over.
        if (fromTo.size() >= 2)
            copy.deleteInterval(fromTo.at(0).toDouble(), fromTo.at(1).toDouble());
    }
    return copy;
}

// First of the two computation steps. Diameters are averaged per selected cycle and then over the
// cycles, so a long cycle weighs no more than a short one, whereas the IMT statistics cover the
// whole window whatever the cycles. The members are written directly and the signals sent once at
// the end, so listeners never see the partial sums.
void LMVCarotidDocumentStiffnessAndIMT::computeImplicitValues()
{
    const double end = m_endTime;
    const double start = std::max(0.0, end - m_maxDuration);
    const QList<Pulse> pulses = selectedPulses();

    // The members serve as running sums below, so they must start at 0 and not at the null value
    // left by an earlier run.
    m_meanDiameter = 0;
    m_meanImt = 0;
    m_meanSystolicDiameter = 0;
    m_meanDiastolicDiameter = 0;
    int nDiameter = 0;
    int nSysDiast = 0;
    if (!pulses.isEmpty()) {
        for (const Pulse &p : pulses) {
            // The two counters are separate because the conditions differ: a cycle whose peak
            // equals its end is left out of the mean diameter, yet may still supply a systolic and
            // diastolic pair.
            if (p.peak != p.end) {
                m_meanDiameter += m_instantDiameter.computeAverage(p.start, p.end, false);
                ++nDiameter;
            }
            if (!hasSystoleAndDiastole(p))
                continue;
            // The diameter at the peak is taken as systolic and the one at the cycle's start as
            // diastolic. Both are added together or not at all, so one counter serves both means.
            m_meanSystolicDiameter += m_instantDiameter.valueAt(p.peak);
            m_meanDiastolicDiameter += m_instantDiameter.valueAt(p.start);
            ++nSysDiast;
        }
        // Cycles may be selected and still none of them count, so the divisor is checked: no
        // contribution gives null and not a division by zero.
        m_meanDiameter = nDiameter > 0 ? m_meanDiameter / nDiameter : null();
        if (nSysDiast > 0) {
            m_meanSystolicDiameter /= nSysDiast;
            m_meanDiastolicDiameter /= nSysDiast;
        } else {
            m_meanSystolicDiameter = null();
            m_meanDiastolicDiameter = null();
        }
        qDebug() << "nPulsesDiameter: " << nDiameter << "     nPulsesSysDiast: " << nSysDiast;
    } else {
        m_meanDiameter = null();
        m_meanSystolicDiameter = null();
        m_meanDiastolicDiameter = null();
    }

    // The statistics use the edited copy, so intervals deleted by the user affect neither the mean
    // nor the extremes.
    const LMVGraphValues imt = editedImt();
    m_meanImt = imt.computeAverage(start, end, true);
    m_maxImt = imt.computeMax(start, end);
    m_minImt = imt.computeMin(start, end);
    m_stdImt = imt.computeStd(start, end, true);

    // Sent whether or not a value changed, unlike in the generated setters, which compare first.
    emit meanDiameterChanged();
    emit meanImtChanged();
    emit maxImtChanged();
    emit minImtChanged();
    emit stdImtChanged();
    emit meanDiastolicDiameterChanged();
    emit meanSystolicDiameterChanged();
    emit validHeartCyclesChanged();
}

bool LMVCarotidDocumentStiffnessAndIMT::hasSystoleAndDiastole(const Pulse &pulse) const
{
    // A cycle whose start or peak has no diameter (a frame before the recording began, a frame
    // not measured) gives no systolic and diastolic pair: the null value would swamp the mean.
    return valid(m_instantDiameter.valueAt(pulse.peak)) && valid(m_instantDiameter.valueAt(pulse.start));
}

int LMVCarotidDocumentStiffnessAndIMT::validHeartCycles() const
{
    // Selection and test are the same as in computeImplicitValues, so for unchanged inputs this
    // equals the number of cycles behind the systolic and diastolic means. With 0 those means are
    // null, and the stiffness with them.
    const QList<Pulse> pulses = selectedPulses();
    return static_cast<int>(std::count_if(pulses.cbegin(), pulses.cend(),
                                          [this](const Pulse &p) { return hasSystoleAndDiastole(p); }));
}

// For 0 cycles the text says that stiffness values are absent, for 1 or 2 that they may be poor,
// and from 3 on it is empty. The sentences are translated separately and joined by a space.
QString LMVCarotidDocumentStiffnessAndIMT::heartCyclesWarning(int cycles)
{
    if (cycles <= 0)
        return tr("ATTENTION: no valid heart cycles.") + QLatin1Char(' ')
            + tr("The report does not contain stiffness values.");
    if (cycles < 3)
        return tr("ATTENTION: less than three heart cycles.") + QLatin1Char(' ')
            + tr("The quality of the stiffness analysis may be poor.");
    return QString();
}

void LMVCarotidDocumentStiffnessAndIMT::computeResults()
{
    const double ds = m_meanSystolicDiameter;
    const double dd = m_meanDiastolicDiameter;
    // Testing the systolic mean covers the diastolic one too, because computeImplicitValues sets
    // both to numbers or both to null.
    const bool dsValid = valid(ds);

    m_distension = dsValid ? ds - dd : null();

    // A missing pressure (0) is no pressure: the difference to the other would look like one. Nor
    // is a stored value the screens could not have taken (a corrupted file: INT_MIN and INT_MAX
    // would overflow the difference).
    m_pressureVariation = null();
    if (orvella::shownPressure(m_systolicPressure) && orvella::shownPressure(m_diastolicPressure)) {
        // Equal or reversed pressures leave the variation null, which keeps the compliance below
        // from being divided by zero or turning negative through the pressures. 120/80 gives 40 *
        // 0.1333 = 5.333 kPa.
        const double pv = (m_systolicPressure - m_diastolicPressure) * kMmHgToKPa;
        if (pv > 0)
            m_pressureVariation = pv;
    }

    // Area gained from diastole to systole, in mm2: (42.25 - 36) * 0.7854 = 4.909. Dividing by
    // 5.333 kPa gives a compliance of 0.920 mm2/kPa, the same number as in the title's unit of
    // 10-6 m2/kPa.
    m_lumenAreaVariation = dsValid ? (ds * ds - dd * dd) * kQuarterPi : null();
    m_compliance = valid(m_lumenAreaVariation) && valid(m_pressureVariation)
        ? m_lumenAreaVariation / m_pressureVariation
        : null();
    // Diastolic area, the reference that makes the distensibility relative. With 28.27 mm2, 0.920
    // * 1000 / 28.27 is 32.56; the factor 1000 yields the unit 10-3/kPa.
    const double ad = dsValid ? dd * dd * kQuarterPi : null();
    m_distensibility = valid(m_compliance) && valid(ad) ? m_compliance * 1000 / ad : null();
    // A distensibility of zero or below has no wave speed or modulus (the square root and the
    // division would give NaN or infinity).
    const bool positiveDistensibility = valid(m_distensibility) && m_distensibility > 0;
    // The division by 1000 takes the 10-3 back out of the distensibility: 32.56 * 1.06 / 1000 is
    // 0.0345, whose root is 0.1858, and the inverse 5.38.
    m_stiffness = positiveDistensibility ? 1 / std::sqrt(m_distensibility * 1.06 / 1000) : null();
    // Area of a ring as thick as the mean IMT just inside the diastolic diameter: (36 - 4.8 * 4.8)
    // * 0.7854 = 10.18 mm2. An IMT of 0 gives a ring of 0, which the test below excludes before
    // dividing by it.
    const double wall = dsValid && valid(m_meanImt)
        ? (dd * dd - (dd - 2 * m_meanImt) * (dd - 2 * m_meanImt)) * kQuarterPi
        : null();
    // With the numbers above: (28.27 / 10.18 + 1) * (3000 / 32.56) = 3.778 * 92.15, about 348 kPa.
    m_youngsModulus = positiveDistensibility && valid(ad) && valid(wall) && wall > 0
        ? (ad / wall + 1) * (3000 / m_distensibility)
        : null();

    // The pressure variation is the one value computed here without a signal; its property
    // declares none.
    emit distensionChanged();
    emit lumenAreaVariationChanged();
    emit distensibilityChanged();
    emit complianceChanged();
    emit stiffnessChanged();
    emit youngsModulusChanged();
}

// --- identity, import ------------------------------------------------------------------------

bool LMVCarotidDocumentStiffnessAndIMT::importVersion(QDataStream &stream, int version)
{
    if (version != 1)
        return false;
    static const QSet<QString> missing{"id_lmv",           "creator_id",       "last_modifier_id", "picture",
                                       "notes",            "pointsDiameterMA", "calibrationLines", "calibrationValue",
                                       "centerPoints",     "maxImt",           "minImt",           "stdImt"};
    const QMetaObject *mo = metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        // The stored test also separates the two properties that share a name: only the value form
        // is in the stream, not the pointer form.
        if (!p.isStored(this) || missing.contains(QString::fromLatin1(p.name())))
            continue;
        QVariant value;
        if (!storage::readVariant(stream, value, p.userType())) {
            qWarning() << "LMVCarotidDocumentStiffnessAndIMT::importVersion: cannot read" << p.name();
            return false;
        }
        // startTime is stored but has no setter. Its value must still be read to keep the stream
        // in step, and this write then has no effect, as the start is derived again from end and
        // duration.
        p.write(this, value);
    }
    // These results are not in the old stream, so they are set to null, which the exports show as
    // a placeholder instead of a number.
    m_calibrationValue = null();
    setMaxImt(null());
    setMinImt(null());
    setStdImt(null());
    setNotes(QString());
    return true;
}

QString LMVCarotidDocumentStiffnessAndIMT::getDocumentType() const
{
    // An identifier and so not translated, unlike the friendly name below.
    return QStringLiteral("StiffnessAndIMT");
}

QString LMVCarotidDocumentStiffnessAndIMT::getDocumentFriendlyType() const
{
    return QCoreApplication::translate("QObject", "Stiffness and IMT");
}

// --- exports -------------------------------------------------------------------------------------

bool LMVCarotidDocumentStiffnessAndIMT::exportToUI()
{
    // Keys and values are matched by position in the two lists, so a change to one needs the same
    // change at the same place in the other.
    const QStringList keys{QStringLiteral("CalibrationValue"),  QStringLiteral("MeanIMT"),
                           QStringLiteral("MinimumIMT"),        QStringLiteral("MaximumIMT"),
                           QStringLiteral("StdDevIMT"),         QStringLiteral("MeanDiameter"),
                           QStringLiteral("SystolicDiameter"),  QStringLiteral("DiastolicDiameter"),
                           QStringLiteral("SystolicPressure"),  QStringLiteral("DiastolicPressure"),
                           QStringLiteral("Distension"),        QStringLiteral("Distensibility"),
                           QStringLiteral("Compliance"),        QStringLiteral("Stiffness"),
                           QStringLiteral("YoungModulus")};
    const QStringList values{exchange::fixed(m_calibrationValue, 2),   exchange::fixed(m_meanImt, 3),
                             exchange::fixed(m_minImt, 3),             exchange::fixed(m_maxImt, 3),
                             exchange::fixed(m_stdImt, 3),             exchange::fixed(m_meanDiameter, 2),
                             exchange::fixed(m_meanSystolicDiameter, 2), exchange::fixed(m_meanDiastolicDiameter, 2),
                             exchangePressure(m_systolicPressure),   exchangePressure(m_diastolicPressure),
                             exchange::fixed(m_distension, 2),         exchange::fixed(m_distensibility, 2),
                             exchange::fixed(m_compliance, 3),         exchange::fixed(m_stiffness, 3),
                             exchange::fixed(m_youngsModulus, 1)};
    return exchange::writeExchangeFile(this, keys, values);
}

QString LMVCarotidDocumentStiffnessAndIMT::getPreview()
{
    auto title = [this](const char *text) { return QStringLiteral("<b>") + tr(text) + QStringLiteral(": </b>"); };
    QString text = title("IMT [mm]")
        + (valid(m_meanImt) ? cNumber(m_meanImt, 3, {}) + QStringLiteral("<br>") : QStringLiteral("-.--- <br>"));
    text += title("Mean Diameter [mm]")
        + (valid(m_meanDiameter) ? cNumber(m_meanDiameter, 2, {}) + QStringLiteral("<br>") : QStringLiteral("-.-- <br>"));
    text += title("Distension [mm]")
        + (valid(m_distension) ? cNumber(m_distension, 3, {}) + QStringLiteral("<br>") : QStringLiteral("-.--- <br>"));
    // Besides null, a stored stiffness of 0 also gets the placeholder. As the last line of the
    // preview it carries no line break.
    text += title("Stiffness [m·s -1]")
        + (valid(m_stiffness) && m_stiffness != 0 ? cNumber(m_stiffness, 3, {}) : QStringLiteral("-.---"));
    return text;
}

void LMVCarotidDocumentStiffnessAndIMT::getDocValues(QVariantMap &values)
{
    // The numbers go in unformatted, so a result that was not computed arrives as the null marker
    // and the receiver has to test for it.
    values.insert(QStringLiteral("meanDiameter"), m_meanDiameter);
    values.insert(QStringLiteral("diastolicDiameter"), m_meanDiastolicDiameter);
    values.insert(QStringLiteral("systolicDiameter"), m_meanSystolicDiameter);
    values.insert(QStringLiteral("diastolicPressure"), m_diastolicPressure);
    values.insert(QStringLiteral("systolicPressure"), m_systolicPressure);
    values.insert(QStringLiteral("distension"), m_distension);
    values.insert(QStringLiteral("compliance"), m_compliance);
    values.insert(QStringLiteral("distensibility"), m_distensibility);
    values.insert(QStringLiteral("stiffness"), m_stiffness);
    values.insert(QStringLiteral("youngsModulus"), m_youngsModulus);
    values.insert(QStringLiteral("imt"), m_meanImt);
    values.insert(QStringLiteral("imtmax"), m_maxImt);
    values.insert(QStringLiteral("imtmin"), m_minImt);
    values.insert(QStringLiteral("imtstd"), m_stdImt);
    values.insert(QStringLiteral("validHeartCycles"), validHeartCycles());
    const QString sc = QStringLiteral(";");
    // Four fields with a separator before, between and after them, as in
    // ";0.600;0.710;0.500;32.56;", so the text can be set between other columns without adding
    // separators.
    values.insert(QStringLiteral("CSV_VALUES"), sc + cNumber(m_meanImt, 3, QStringLiteral("-.---")) + sc
                      + cNumber(m_maxImt, 3, QStringLiteral("-.---")) + sc
                      + cNumber(m_distension, 3, QStringLiteral("-.---")) + sc
                      + cNumber(m_distensibility, 2, QStringLiteral("--.--")) + sc);
}

QString LMVCarotidDocumentStiffnessAndIMT::exportGetHeaderDocument(char separator)
{
    return joinLine(translatedTitles(kTitles), separator);
}

QString LMVCarotidDocumentStiffnessAndIMT::exportGetResultsDocument(char separator)
{
    // Same order as kTitles. Missing numbers become dashes with the column's number of decimals,
    // so each column is present even when nothing was computed.
    return joinLine({localNumber(m_calibrationValue, 2, QStringLiteral("-.--")),
                     localNumber(m_meanImt, 3, QStringLiteral("-.---")),
                     localNumber(m_minImt, 3, QStringLiteral("-.---")),
                     localNumber(m_maxImt, 3, QStringLiteral("-.---")),
                     localNumber(m_stdImt, 3, QStringLiteral("-.---")),
                     localNumber(m_meanDiameter, 2, QStringLiteral("-.--")),
                     localNumber(m_meanSystolicDiameter, 2, QStringLiteral("-.--")),
                     localNumber(m_meanDiastolicDiameter, 2, QStringLiteral("-.--")),
                     pressureText(m_systolicPressure),
                     pressureText(m_diastolicPressure),
                     localNumber(m_distension, 3, QStringLiteral("-.---")),
                     localNumber(m_distensibility, 2, QStringLiteral("-.--")),
                     localNumber(m_compliance, 3, QStringLiteral("-.---")),
                     localNumber(m_stiffness, 3, QStringLiteral("-.---")),
                     localNumber(m_youngsModulus, 1, QStringLiteral("-.-"))},
                    separator);
}

QString LMVCarotidDocumentStiffnessAndIMT::exportGetDataDocument(char separator)
{
    const QChar sep = QLatin1Char(separator);
    const double end = m_endTime;
    const double start = std::max(0.0, end - m_maxDuration);
    const QList<Pulse> pulses = selectedPulses();

    // Only the selected cycles keep their diameters.
    LMVGraphValues diameter(m_instantDiameter);
    // The cursor marks the end of the last cycle kept, and each gap up to the next start is
    // deleted. This relies on the cycles being in time order. For a window from 0 to 10 s and
    // cycles 1.0-1.9 and 1.9-2.8, the cut parts are those before 1.0 and from 2.8 on.
    double cursor = start;
    for (const Pulse &p : pulses) {
        // The deletion stops one frame before the cycle starts, because the start frame carries
        // the diastolic diameter and must stay.
        if (cursor < p.start)
            diameter.deleteInterval(cursor, diameter.timeFromFrame(diameter.frameFromTime(p.start) - 1));
        cursor = p.end;
    }
    if (end > cursor)
        diameter.deleteInterval(cursor, end);
    const LMVGraphValues imt = editedImt();

    QString text = QStringLiteral("\n\n\n");
    text += tr("Diastolic Diameter [mm]") + sep + tr("Systolic Diameter [mm]") + QLatin1Char('\n');
    for (const Pulse &p : pulses) {
        // Read from the full series and not from the cut copy, so the pairs do not depend on the
        // deletions above.
        text += localNumber(m_instantDiameter.valueAt(p.start), 2, QStringLiteral("-.--")) + sep
            + localNumber(m_instantDiameter.valueAt(p.peak), 2, QStringLiteral("-.--")) + QLatin1Char('\n');
    }
    text += QStringLiteral("\n\n\n");
    text += tr("Time [ms]") + sep + tr("Diameter [mm]") + sep + tr("Mean IMT [mm]") + QLatin1Char('\n');
    // Without diameters there are no frames to list, and the table ends after its header.
    if (!diameter.data()->isEmpty()) {
        const int first = diameter.frameFromTime(start);
        const int last = diameter.frameFromTime(end);
        for (int f = first; f <= last; ++f) {
            // Times are cut to whole milliseconds, not rounded: a frame at 0.0667 s is listed as
            // 66.
            const qint64 ms = static_cast<qint64>(std::trunc(diameter.timeFromFrame(f) * 1000));
            // Rows run through the whole window; a deleted or unmeasured frame keeps its row and
            // has an empty field, so the time column has no gaps.
            text += QString::number(ms) + sep + localNumber(frameValue(diameter, f), 2, QString()) + sep
                + localNumber(frameValue(imt, f), 3, QString()) + QLatin1Char('\n');
        }
    }
    return text;
}

// --- report --------------------------------------------------------------------------------------

QString LMVCarotidDocumentStiffnessAndIMT::getReportTemplateLocation()
{
    return QStringLiteral(":/LMV_Orvella/stiffnessAndImtReport.html");
}

QString LMVCarotidDocumentStiffnessAndIMT::getReportStyleLocation()
{
    return QStringLiteral(":/LMV_Orvella/report.css");
}

bool LMVCarotidDocumentStiffnessAndIMT::fillReport(QVariantMap &values, const QDir &workDir)
{
    // The graphs and the cycle count need the diameter series, so an empty one is loaded by the
    // document's id before any value is read. If that fails, the report is still filled with what
    // the document holds.
    if (m_instantDiameter.length() == 0 && !load(id()))
        qWarning() << "LMVCarotidDocumentStiffnessAndIMT::fillReport: the document could not be reloaded";
    values.insert(QStringLiteral("meanDiameter"), cNumber(m_meanDiameter, 2, QStringLiteral("-.--")));
    values.insert(QStringLiteral("diastolicDiameter"), cNumber(m_meanDiastolicDiameter, 2, QStringLiteral("-.--")));
    values.insert(QStringLiteral("systolicDiameter"), cNumber(m_meanSystolicDiameter, 2, QStringLiteral("-.--")));
    values.insert(QStringLiteral("diastolicPressure"), pressureText(m_diastolicPressure));
    values.insert(QStringLiteral("systolicPressure"), pressureText(m_systolicPressure));
    values.insert(QStringLiteral("distension"), cNumber(m_distension, 3, QStringLiteral("-.---")));
    values.insert(QStringLiteral("compliance"), cNumber(m_compliance, 3, QStringLiteral("-.---")));
    values.insert(QStringLiteral("distensibility"), cNumber(m_distensibility, 2, QStringLiteral("-.--")));
    values.insert(QStringLiteral("stiffness"), cNumber(m_stiffness, 3, QStringLiteral("-.---")));
    values.insert(QStringLiteral("youngsModulus"), cNumber(m_youngsModulus, 1, QStringLiteral("-.-")));
    values.insert(QStringLiteral("imt"), cNumber(m_meanImt, 3, QStringLiteral("-.---")));
    values.insert(QStringLiteral("imtmax"), cNumber(m_maxImt, 3, QStringLiteral("-.---")));
    values.insert(QStringLiteral("imtmin"), cNumber(m_minImt, 3, QStringLiteral("-.---")));
    values.insert(QStringLiteral("imtstd"), cNumber(m_stdImt, 3, QStringLiteral("-.---")));
    // Beside the elastic parameters: how many heart cycles they rest on, when too few.
    values.insert(QStringLiteral("heartCyclesWarning"), heartCyclesWarning(validHeartCycles()));

    // Only cycles switched off by the user are blanked in the graph. Stretches outside the cycles
    // stay visible, unlike in the data export.
    LMVGraphValues diameter(m_instantDiameter);
    for (const QVariant &element : m_pulses) {
        const Pulse p = pulseAt(element);
        // pulseAt also reports a short element as switched off, with times of 0. The size test
        // keeps such an element from blanking anything.
        if (!p.enabled && element.toList().size() >= 4)
            diameter.deleteIntervalOpenRight(p.start, p.end);
    }
    // A graph that cannot be written is logged and does not stop the report, so the function
    // returns true in that case as well.
    if (!saveGraph(diameter, m_maxDuration, true, workDir.filePath(QStringLiteral("graph0.png"))))
        qWarning() << "LMVCarotidDocumentStiffnessAndIMT::fillReport: unable to save the diameter graph";
    LMVGraphValues imt = editedImt();
    if (!saveGraph(imt, m_maxDuration, false, workDir.filePath(QStringLiteral("graph1.png"))))
        qWarning() << "LMVCarotidDocumentStiffnessAndIMT::fillReport: unable to save the IMT graph";
    return true;
}
