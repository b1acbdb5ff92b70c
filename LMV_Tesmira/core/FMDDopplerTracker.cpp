#include "FMDDopplerTracker.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

void pushLimited(std::vector<float>& buffer, float value)
{
    if (buffer.size() >= size_t(fmd::dopplerBufferSize))
        buffer.erase(buffer.begin());
    buffer.push_back(value);
}

float meanOf(const std::vector<float>& values)
{
    double sum = 0.0;
    for (float v : values)
        sum += v;
    return values.empty() ? 0.f : float(sum / double(values.size()));
}

AlgoDopplerError checkSize(const ROI_int& roi)
{
    if (roi.width < fmd::dopplerRoiMinWidth || roi.height < fmd::dopplerRoiMinHeight)
        return DopplerRoiTooSmall;
    if (roi.width > fmd::dopplerRoiMaxWidth || roi.height > fmd::dopplerRoiMaxHeight)
        return DopplerRoiTooLarge;
    return DopplerSuccess;
}

} // namespace

FMDDopplerTracker::FMDDopplerTracker()
{
    dopplerBufferClear();
}

namespace {

// Scanners draw their marks over the spectrum in colour (a yellow "+" at the sample volume,
// green or cyan text and lines), while the spectrum itself is grey or only slightly tinted. A
// coloured pixel: its colour spread (largest minus smallest of red, green and blue) is above 16
// and above two fifths of its largest channel, a mark's dim edge included.
inline bool colouredPixel(quint32 pixel)
{
    const int r = int((pixel >> 16) & 0xFFu), g = int((pixel >> 8) & 0xFFu), b = int(pixel & 0xFFu);
    const int high = std::max(r, std::max(g, b));
    const int spread = high - std::min(r, std::min(g, b));
    return (spread > 16) & (spread * 5 > high * 2);
}

// How far a mark's grey fringe reaches (a compressed video rings around a sharp mark, in grey:
// its colour is kept at half the resolution).
constexpr int kMarkFringe = 2;

// Whether the pixel (c, r) lies on a coloured mark or its fringe: a coloured pixel among those
// around it, every second one up to kMarkFringe away (a mark's colour, kept at half the
// resolution, covers at least two pixels each way). Asked once for each column's first bright
// row, and again for each row found past a mark.
bool onMark(const ImageARGB& image, int c, int r)
{
    bool coloured = false;
    for (int dy = -kMarkFringe; dy <= kMarkFringe; dy += 2) {
        const int y = std::min(std::max(r + dy, 0), image.height - 1);
        const quint32* row = image.pixels + size_t(y) * size_t(image.stride);
        for (int dx = -kMarkFringe; dx <= kMarkFringe; dx += 2)
            coloured |= colouredPixel(row[std::min(std::max(c + dx, 0), image.width - 1)]);
    }
    return coloured;
}

// For each of `columns` columns (every Step-th pixel from `column`), the first ROI row k from
// `from` towards `to` that holds a spectrum pixel: grey level above `threshold` and not on a
// coloured mark (the scan goes on past a mark); `hit` must hold -1 on entry and keeps it for a
// column without one. Row by row, without branches in the inner loop, so it runs on contiguous
// memory and vectorises; stops once every column has its row, whose surroundings are then looked
// at.
template<int Step>
void firstBrightRows(const ImageARGB& image, int roiY, int column, int columns, int threshold, int from, int to,
                     int direction, int* hit)
{
    int left = columns;
    const int ahead = 4 * direction; // rows asked for in advance
    for (int k = from; left > 0 && (direction > 0 ? k <= to : k >= to); k += direction) {
        const quint32* row = image.pixels + size_t(roiY + k) * size_t(image.stride) + size_t(column);
#if defined(__SSE2__)
        // The rows to come, in advance: one row after the other, a frame not yet in the cache
        // would arrive a row at a time.
        if (direction > 0 ? k + ahead <= to : k + ahead >= to) {
            const char* next = reinterpret_cast<const char*>(row + ptrdiff_t(ahead) * image.stride);
            const char* end = reinterpret_cast<const char*>(row + ptrdiff_t(ahead) * image.stride + (columns - 1) * Step);
            for (const char* a = next; a < end; a += 64)
                _mm_prefetch(a, _MM_HINT_T0);
            _mm_prefetch(end, _MM_HINT_T0);
        }
#endif
        int found = 0;
        for (int j = 0; j < columns; ++j) {
            const bool take = (hit[j] < 0) & (int((row[j * Step] >> 8) & 0xFFu) > threshold);
            hit[j] = take ? k : hit[j];
            found += take;
        }
        left -= found;
    }
    // A row found on a coloured mark: the column's scan goes on past it, alone (marks are few).
    for (int j = 0; j < columns; ++j) {
        const int c = column + j * Step;
        while (hit[j] >= 0 && onMark(image, c, roiY + hit[j])) {
            int next = -1;
            for (int k = hit[j] + direction; direction > 0 ? k <= to : k >= to; k += direction) {
                if (image.grey(c, roiY + k) > threshold) {
                    next = k;
                    break;
                }
            }
            hit[j] = next;
        }
    }
}

} // namespace

AlgoDopplerError FMDDopplerTracker::computeDoppler(const ImageARGB& image, std::vector<cv::Point>& contourPos,
                                                   std::vector<cv::Point>& contourNeg, float& meanVelPos,
                                                   float& meanVelNeg)
{
    contourPos.clear();
    contourNeg.clear();
    if (!zeroLineInsideRoi()) {
        meanVelPos = kNullFloat;
        meanVelNeg = kNullFloat;
        return DopplerZeroLineOutside;
    }
    const ROI_int roi = dopplerAlgoRoi;
    const float z = zeroLineRow;
    const int T = dopplerThreshold;
    const int step = qint64(roi.width) * roi.height >= fmd::dopplerHalfColumnArea ? 2 : 1;
    long long Hp = 0, Hn = 0;

    if (!image.isNull() && checkSize(roi) == DopplerSuccess && std::isfinite(z)) {
        // Rows of the scans, as ROI offsets, kept inside the image. The scan below the zero line
        // starts one row under the ROI when the image has that row.
        const int firstRow = qMax(0, -roi.y);
        const int lastRow = int(qMin<qint64>(roi.height, qint64(image.height) - 1 - roi.y));
        // The scanned columns inside the image.
        const int firstColumn = roi.x >= 0 ? 0 : (-roi.x + step - 1) / step * step;
        const int columnEnd = int(qMin<qint64>(roi.width, qint64(image.width) - roi.x));
        const int columns = columnEnd > firstColumn ? (columnEnd - firstColumn + step - 1) / step : 0;
        // The first bright row of every column, from the top down to the zero line and from the
        // bottom up to it, found row by row: a row is contiguous memory, a column is not. Row k
        // lies above the line when k <= floor(z - 2), below it when k >= ceil(z + 2); -1: none.
        m_topHit.assign(size_t(columns), -1);
        m_bottomHit.assign(size_t(columns), -1);
        auto scan = [&](std::vector<int>& hit, int from, int to, int direction) {
            if (step == 1)
                firstBrightRows<1>(image, roi.y, roi.x + firstColumn, columns, T, from, to, direction, hit.data());
            else
                firstBrightRows<2>(image, roi.y, roi.x + firstColumn, columns, T, from, to, direction, hit.data());
        };
        if (z - 2.f >= 0.f)
            scan(m_topHit, firstRow, float(lastRow) <= z - 2.f ? lastRow : int(std::floor(z - 2.f)), 1);
        if (float(roi.height) >= z + 2.f)
            scan(m_bottomHit, lastRow, float(firstRow) >= z + 2.f ? firstRow : int(std::ceil(z + 2.f)), -1);
        for (int j = 0; j < columns; ++j) {
            const int c = roi.x + firstColumn + j * step;
            const int kp = m_topHit[size_t(j)], kn = m_bottomHit[size_t(j)];
            bool hasPos = kp >= 0, hasNeg = kn >= 0;
            const int hp = hasPos ? int(z - float(kp)) : 0;
            const int hn = hasNeg ? int(float(kn) - z) : 0;
            if (hasPos && hasNeg) {
                if (hp < hn)
                    hasPos = false;
                else if (hp == 2 && hn == 2)
                    hasPos = hasNeg = false;
                else
                    hasNeg = false;
            }
            if (hasPos) {
                contourPos.emplace_back(c, roi.y + kp);
                Hp += hp;
            }
            if (hasNeg) {
                contourNeg.emplace_back(c, roi.y + kn);
                Hn += hn;
            }
        }
    }

    // Without a calibration there is no velocity: publish the null value and keep the buffers for
    // frames measured with one calibration.
    if (!calibrationSet()) {
        meanVelPos = kNullFloat;
        meanVelNeg = kNullFloat;
        return DopplerSuccess;
    }
    const double cx = dopplerCalibration.x();
    const double cy = dopplerCalibration.y();
    const float duration = float(double(roi.width) / cx);
    float vp = 0.f, vn = 0.f;
    if (duration > 0.f) {
        vp = float(double(Hp) / (cx * cy) / double(duration) * step);
        vn = float(double(Hn) / (cx * cy) / double(duration) * step);
    }
    pushLimited(posVelocityBuffer, vp);
    pushLimited(negVelocityBuffer, vn);
    meanVelPos = meanOf(posVelocityBuffer);
    meanVelNeg = 0.f - meanOf(negVelocityBuffer);
    return DopplerSuccess;
}

std::vector<int> FMDDopplerTracker::rowScores(const ImageARGB& image, const ROI_int& roi) const
{
    std::vector<int> scores(size_t(qMax(roi.height, 0)), 0);
    if (image.isNull())
        return scores;
    const int c1 = qMax(roi.x, 0);
    const int c2 = int(qMin<qint64>(qint64(roi.x) + roi.width, image.width));
    std::array<int, 256> hist;
    for (int r = 0; r < roi.height; ++r) {
        const int row = roi.y + r;
        if (row < 0 || row >= image.height || c2 <= c1)
            continue;
        hist.fill(0);
        const quint32* px = image.pixels + size_t(row) * size_t(image.stride);
        for (int c = c1; c < c2; ++c)
            ++hist[(px[c] >> 8) & 0xFFu];
        int score = 0;
        for (int g = 50; g <= 254; ++g)
            score = qMax(score, hist[size_t(g)]);
        if (hist[255] >= score && double(hist[255]) > double(roi.width) * 0.5)
            score = hist[255];
        scores[size_t(r)] = score;
    }
    return scores;
}

AlgoDopplerError FMDDopplerTracker::dopplerZeroLineFind(const ImageARGB& image, const ROI_int& roi)
{
    AlgoDopplerError code = checkSize(roi);
    // A region mostly outside the frame cannot hold a zero line.
    if (code == DopplerSuccess) {
        const ROI_int visible = visiblePart(roi, image);
        if (image.isNull() || visible.width < fmd::dopplerRoiMinWidth || visible.height < fmd::dopplerRoiMinHeight)
            code = DopplerRoiTooSmall;
    }
    if (code != DopplerSuccess) {
        dopplerAlgoRoi = {};
        return code;
    }

    const std::vector<int> S = rowScores(image, roi);
    const int h = roi.height;
    int best = -1;
    int bestScore = -1;
    for (int r = 1; r <= h - 2; ++r) {
        if (S[size_t(r)] >= bestScore) { // the last (lowest) of equal rows wins
            bestScore = S[size_t(r)];
            best = r;
        }
    }
    if (best < 0)
        return DopplerSuccess;
    zeroLineRow = float(best);

    // A line drawn across two rows lies between them.
    if (best > 2 && best < 254) {
        const float m = float(S[size_t(best)]);
        const float t = 0.1f * m;
        auto weak = [&](int k) { return k < 0 || k >= h || float(S[size_t(k)]) < t; };
        if (weak(best - 1) && weak(best + 2) && float(S[size_t(best + 1)]) > 0.5f * m)
            zeroLineRow = float(best) + 0.5f;
        else if (weak(best + 1) && weak(best - 2) && float(S[size_t(best - 1)]) > 0.5f * m)
            zeroLineRow = float(best) - 0.5f;
    }
    return DopplerSuccess;
}

AlgoDopplerError FMDDopplerTracker::setDopplerAlgoROI(const ROI_int& roi)
{
    const AlgoDopplerError code = checkSize(roi);
    if (code != DopplerSuccess) {
        dopplerAlgoRoi = {};
        return code;
    }
    dopplerAlgoRoi = roi;
    zeroLineRow = -1.f;
    dopplerBufferClear();
    return DopplerSuccess;
}

AlgoDopplerError FMDDopplerTracker::dopplerBufferClear()
{
    posVelocityBuffer.clear();
    negVelocityBuffer.clear();
    posVelocityBuffer.reserve(fmd::dopplerBufferSize);
    negVelocityBuffer.reserve(fmd::dopplerBufferSize);
    return DopplerSuccess;
}

AlgoDopplerError FMDDopplerTracker::dopplerAlgoClear()
{
    zeroLineRow = -1.f;
    return dopplerBufferClear();
}

bool FMDDopplerTracker::setDopplerCalibration(QPointF calib)
{
    const bool ok = calib.x() >= fmd::dopplerCalibrationXMin && calib.x() <= fmd::dopplerCalibrationXMax
        && calib.y() >= fmd::dopplerCalibrationYMin && calib.y() <= fmd::dopplerCalibrationYMax;
    if (!ok) {
        dopplerCalibration = QPointF(0.0, 0.0);
        return false;
    }
    dopplerCalibration = calib;
    dopplerBufferClear();
    return true;
}

bool FMDDopplerTracker::setDopplerThreshold(int t)
{
    const int clamped = qBound(fmd::dopplerThresholdMin, t, fmd::dopplerThresholdMax);
    if (clamped == dopplerThreshold)
        return false;
    dopplerThreshold = clamped;
    dopplerBufferClear();
    return true;
}

void FMDDopplerTracker::zeroLineMoveUp()
{
    if (zeroLineRow >= 0.5f)
        zeroLineRow -= 0.5f;
    dopplerBufferClear();
}

void FMDDopplerTracker::zeroLineMoveDown()
{
    if (zeroLineRow >= 0.f && zeroLineRow < float(dopplerAlgoRoi.height) - 1.5f)
        zeroLineRow += 0.5f;
    dopplerBufferClear();
}

bool FMDDopplerTracker::zeroLineInsideRoi() const
{
    return std::isfinite(zeroLineRow) && zeroLineRow >= 0.f && zeroLineRow <= float(dopplerAlgoRoi.height - 1);
}
