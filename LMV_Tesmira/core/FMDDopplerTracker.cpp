#include "FMDDopplerTracker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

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

// Scanners draw their marks over the spectrum in full colours (a yellow "+" at the sample volume,
// green or cyan text and lines), and the spectrum itself in a colour map: grey, or tinted (sepia,
// blue, gold, green). A mark is told from the spectrum by its colour against the spectrum's own:
// a pixel's chroma (its colour less its grey, the mean of its channels) against the spectrum's
// chroma at the same brightness.

// Below this brightness (mean of the channels) a pixel's chroma is mostly rounding and
// compression: it does not tell the spectrum's tint.
constexpr float kChromaBrightness = 24.f;
// A map whose chroma per unit of brightness stays below this is grey.
constexpr float kGreyStrength = 0.04f;
// How far, in channel levels, a mark's colour lies at least from the spectrum's: marks are drawn
// in full colours, far beyond what a compressed video does to a spectrum's colour (a few levels;
// some 20 on the dim, bluish or brownish edges some scanners give a grey spectrum).
constexpr float kMarkChroma = 40.f;
// A spectrum's colour may fade toward grey (maps whiten their brightest levels) or run a little
// stronger than its typical tint; stronger still, in its own hue, is a mark's colour.
constexpr float kTintExcess = 1.5f;
// How far a mark's grey fringe reaches (a compressed video rings around a sharp mark, in grey:
// its colour is kept at half the resolution).
constexpr int kMarkFringe = 2;
// A mark is a sign, a glyph or a line: at most this many pixels tall or wide. A patch of
// off-colour pixels larger both ways is part of the picture, not a mark.
constexpr int kMarkThin = 24;
// How far from its first pixel a mark's extent is followed.
constexpr int kMarkReach = 40;
// Rows inside the spectrum, past its first bright row, where its colour is read (its very edge
// is dim and blurred into the background).
constexpr int kTintInset = 2;
// Every how many scanned columns the colour is read.
constexpr int kTintColumnStep = 4;

inline void channelsOf(quint32 pixel, float c[3], float& brightness)
{
    const float r = float((pixel >> 16) & 0xFFu), g = float((pixel >> 8) & 0xFFu), b = float(pixel & 0xFFu);
    brightness = (r + g + b) * (1.f / 3.f);
    c[0] = r - brightness;
    c[1] = g - brightness;
    c[2] = b - brightness;
}

// Squared distance of the pixel's chroma from the spectrum's at its brightness: all of it across
// the spectrum's hue, and along it what goes the other way or beyond the tint's own strength.
inline float offTint2(quint32 pixel, const SpectrumTint& tint)
{
    float c[3], m;
    channelsOf(pixel, c, m);
    const float norm2 = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    if (tint.strength < kGreyStrength)
        return norm2;
    const float along = c[0] * tint.direction[0] + c[1] * tint.direction[1] + c[2] * tint.direction[2];
    const float across2 = std::max(0.f, norm2 - along * along);
    const float excess = along < 0.f ? -along : std::max(0.f, along - kTintExcess * tint.strength * m);
    return across2 + excess * excess;
}

// The spectrum's tint, read the first time a pixel asks for it: a grey spectrum without marks
// never does.
struct LazyTint
{
    std::function<SpectrumTint()> read;
    bool ready = false;
    SpectrumTint value;

    const SpectrumTint& get()
    {
        if (!ready) {
            value = read();
            ready = true;
        }
        return value;
    }
};

inline bool markColour(quint32 pixel, LazyTint& tint)
{
    // The distance is at most the pixel's whole chroma, itself at most sqrt(2/3) of its channels'
    // spread: most pixels are settled without the arithmetic.
    const int r = int((pixel >> 16) & 0xFFu), g = int((pixel >> 8) & 0xFFu), b = int(pixel & 0xFFu);
    const int spread = std::max(r, std::max(g, b)) - std::min(r, std::min(g, b));
    if (2 * spread * spread < 3 * int(kMarkChroma * kMarkChroma))
        return false;
    return offTint2(pixel, tint.get()) >= kMarkChroma * kMarkChroma;
}

// Whether the off-colour pixel (c, r) belongs to a mark: its 8-connected off-colour pixels, up to
// kMarkReach away, are thin one way at least. Each patch is followed once a frame: `blobs` keeps
// the extent and verdict of those followed.
bool onSmallBlob(const ImageARGB& image, int c, int r, LazyTint& tint, FMDDopplerTracker::MarkScratch& s)
{
    for (const FMDDopplerTracker::MarkBlob& b : s.blobs)
        if (c >= b.x0 && c <= b.x1 && r >= b.y0 && r <= b.y1)
            return b.mark;
    const int x0 = std::max(0, c - kMarkReach), x1 = std::min(image.width - 1, c + kMarkReach);
    const int y0 = std::max(0, r - kMarkReach), y1 = std::min(image.height - 1, r + kMarkReach);
    const int w = x1 - x0 + 1;
    s.visited.assign(size_t(w) * size_t(y1 - y0 + 1), 0);
    s.stack.clear();
    s.stack.push_back((r - y0) * w + (c - x0));
    s.visited[s.stack.back()] = 1;
    FMDDopplerTracker::MarkBlob blob{c, r, c, r, true};
    while (!s.stack.empty()) {
        const int at = s.stack.back();
        s.stack.pop_back();
        const int x = x0 + at % w, y = y0 + at / w;
        blob.x0 = std::min(blob.x0, x);
        blob.x1 = std::max(blob.x1, x);
        blob.y0 = std::min(blob.y0, y);
        blob.y1 = std::max(blob.y1, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < x0 || nx > x1 || ny < y0 || ny > y1)
                    continue;
                const int n = (ny - y0) * w + (nx - x0);
                if (s.visited[size_t(n)])
                    continue;
                s.visited[size_t(n)] = 1;
                if (markColour(image.pixels[size_t(ny) * size_t(image.stride) + size_t(nx)], tint))
                    s.stack.push_back(n);
            }
    }
    blob.mark = blob.x1 - blob.x0 < kMarkThin || blob.y1 - blob.y0 < kMarkThin;
    s.blobs.push_back(blob);
    return blob.mark;
}

// Whether the pixel (c, r) lies on a mark or its fringe: a mark's pixel among those around it,
// every second one up to kMarkFringe away (a mark's colour, kept at half the resolution, covers
// at least two pixels each way). Asked once for each column's first bright row, and again for
// each row found past a mark.
bool onMark(const ImageARGB& image, int c, int r, LazyTint& tint, FMDDopplerTracker::MarkScratch& s)
{
    for (int dy = -kMarkFringe; dy <= kMarkFringe; dy += 2) {
        const int y = std::min(std::max(r + dy, 0), image.height - 1);
        const quint32* row = image.pixels + size_t(y) * size_t(image.stride);
        for (int dx = -kMarkFringe; dx <= kMarkFringe; dx += 2) {
            const int x = std::min(std::max(c + dx, 0), image.width - 1);
            if (markColour(row[x], tint) && onSmallBlob(image, x, y, tint, s))
                return true;
        }
    }
    return false;
}

// For each of `columns` columns (every Step-th pixel from `column`), the first ROI row k from
// `from` towards `to` whose grey level is above `threshold`; `hit` must hold -1 on entry and keeps
// it for a column without one. Row by row, without branches in the inner loop, so it runs on
// contiguous memory and vectorises; stops once every column has its row.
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
}

// The chroma per unit of brightness of the pixels a few rows inside the spectrum from each
// scanned column's first bright row (rows `from` ... `to` of the scan), appended to `samples`.
void addTintSamples(const ImageARGB& image, int roiY, int column, int columns, int step, int threshold, int to,
                    int direction, const int* hit, std::vector<float> samples[3])
{
    for (int j = 0; j < columns; j += kTintColumnStep) {
        if (hit[j] < 0)
            continue;
        const int k = hit[j] + direction * kTintInset;
        if (direction > 0 ? k > to : k < to)
            continue;
        const quint32 pixel = image.pixels[size_t(roiY + k) * size_t(image.stride) + size_t(column + j * step)];
        float c[3], m;
        channelsOf(pixel, c, m);
        if (m < kChromaBrightness || int((pixel >> 8) & 0xFFu) <= threshold)
            continue;
        for (int i = 0; i < 3; ++i)
            samples[i].push_back(c[i] / m);
    }
}

// A column whose row lies on a mark: its scan goes on past it, alone (marks are few).
void passMarks(const ImageARGB& image, int roiY, int column, int columns, int step, int threshold, int to,
               int direction, int* hit, LazyTint& tint, FMDDopplerTracker::MarkScratch& scratch)
{
    for (int j = 0; j < columns; ++j) {
        const int c = column + j * step;
        while (hit[j] >= 0 && onMark(image, c, roiY + hit[j], tint, scratch)) {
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

// The spectrum's tint from the chroma samples: the median of each component (marks cover few
// columns); grey without enough samples.
SpectrumTint tintOf(std::vector<float> samples[3])
{
    SpectrumTint tint;
    const size_t n = samples[0].size();
    if (n < 8)
        return tint;
    float u[3];
    for (int i = 0; i < 3; ++i) {
        std::nth_element(samples[i].begin(), samples[i].begin() + ptrdiff_t(n / 2), samples[i].end());
        u[i] = samples[i][n / 2];
    }
    const float strength = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (strength < kGreyStrength)
        return tint;
    tint.strength = strength;
    for (int i = 0; i < 3; ++i)
        tint.direction[i] = u[i] / strength;
    return tint;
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
        const int column = roi.x + firstColumn;
        auto scan = [&](std::vector<int>& hit, int from, int to, int direction) {
            if (step == 1)
                firstBrightRows<1>(image, roi.y, column, columns, T, from, to, direction, hit.data());
            else
                firstBrightRows<2>(image, roi.y, column, columns, T, from, to, direction, hit.data());
        };
        const bool above = z - 2.f >= 0.f, below = float(roi.height) >= z + 2.f;
        const int topEnd = float(lastRow) <= z - 2.f ? lastRow : int(std::floor(z - 2.f));
        const int bottomEnd = float(firstRow) >= z + 2.f ? firstRow : int(std::ceil(z + 2.f));
        if (above)
            scan(m_topHit, firstRow, topEnd, 1);
        if (below)
            scan(m_bottomHit, lastRow, bottomEnd, -1);
        // The spectrum's own colour, read where the scans met it, tells the marks over it.
        LazyTint tint;
        tint.read = [&]() {
            for (std::vector<float>& samples : m_tintSamples)
                samples.clear();
            if (above)
                addTintSamples(image, roi.y, column, columns, step, T, topEnd, 1, m_topHit.data(), m_tintSamples);
            if (below)
                addTintSamples(image, roi.y, column, columns, step, T, bottomEnd, -1, m_bottomHit.data(),
                               m_tintSamples);
            return tintOf(m_tintSamples);
        };
        m_marks.blobs.clear();
        if (above)
            passMarks(image, roi.y, column, columns, step, T, topEnd, 1, m_topHit.data(), tint, m_marks);
        if (below)
            passMarks(image, roi.y, column, columns, step, T, bottomEnd, -1, m_bottomHit.data(), tint, m_marks);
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

    // A region without spectrum has no velocity, not a velocity of 0: the null value, and the
    // buffers keep the frames measured.
    if (contourPos.empty() && contourNeg.empty()) {
        meanVelPos = kNullFloat;
        meanVelNeg = kNullFloat;
        return DopplerNoSpectrum;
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
