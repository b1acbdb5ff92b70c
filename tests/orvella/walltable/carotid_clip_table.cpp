// The real clip's sweep of regions (RealClipSweep.h) run with the wall search as it was before any
// wall check (a) and the plug-in's own (c): per region, the frames with a diameter and with a far
// IMT of each, and how (c) differs from (a) frame by frame (lost, gained, moved by more than
// 0.3 mm), with the codes (c)'s wall searches ended with on the frames it lost and the rule that gave
// each wall up.
//
//   carotid_clip_table [--clip FILE] [--variant NAME|all]... [--dump FILE] [--draw DIR [--region NAME]... [--frame N]...]
//
// --variant: the sweep run again on the clip's frames as another scanner would give them
// (ClipVariants.h: mirrored, other gains, a gamma, blurred, noisy, JPEG-compressed, scaled), each
// variant's table and lines tagged with its name, and a summary of all of them at the end.
// --dump: every frame's results of both cores, one line each, to compare two builds frame by frame.
// --draw: each frame (c) loses (of the regions named as the table names them, else of every region)
// drawn into DIR (region_frame.png, three times the size), and each frame given by --frame whatever
// the cores give: the turned region (the ends of its halves' scan lines, the far half brighter), the far lines of (a) (MA red, LI magenta) and of (c) where it keeps them (MA green, LI
// cyan), the near MA line of (a) (orange) and of (c) where it keeps it (dim blue); and one line per
// frame saying how far the region's lower border lies beyond the far wall's face and where that wall's echo ends, in mm.
// A variant's frames are also judged by the recorded clip itself: where both searches agree on the
// recorded frame (within 0.1 mm), that is the frame's diameter, and each search's value on the
// variant's frame is held against it (within 0.2 mm, and which one lies nearer it where they part);
// the mirrored and scaled frames by their mapped regions, in mm. Of the frames further off, the end
// of the diameter (far or near line) that moved more says which wall the variant took elsewhere.
// Not a test.

#include "CarotidWallDetection.h"
#include "ClipVariants.h"
#include "CodecRoundTrip.h"
#include "CoreFrameResult.h"
#include "RealClipSweep.h"
#include "WallsBeforeChecks.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using carotid_table::FrameResult;
using carotid_table::measureFrame;

// The rule that gave a wall up ("-": none, the wall kept or too few points for a line).
const char* ruleName(CarotidWallDetection::WallRule rule)
{
    using R = CarotidWallDetection::WallRule;
    switch (rule) {
    case R::None: return "-";
    case R::NoContrast: return "no contrast";
    case R::MediaUpToTheBorder: return "media to the border";
    case R::LumenOnBothSides: return "lumen on both sides";
    case R::LoneEdgesCutInTheirMedia: return "lone edges cut";
    case R::BorderThroughTheEcho: return "border through the echo";
    case R::AcrossTheFarWall: return "across the far wall";
    }
    return "?";
}

// A half's scan lines as the wall search runs them: each column's samples, from the half's top.
std::vector<std::vector<cv::Point>> scanLines(const CarotidWallDetection& core, bool farWall)
{
    const ROI_int& r = (farWall ? core.farWallParams : core.nearWallParams).roi;
    const double rad = core.roiAngle * 3.14159265358979323846 / 180.0;
    const double c = std::cos(rad), tanTheta = std::tan(rad);
    const int length = int(r.height * c);
    const double drift = r.height * std::sin(rad) / int(r.height * c - 1);
    std::vector<std::vector<cv::Point>> lines;
    for (int col = 0; col < r.width * c; col += core.farWallParams.scanStep) {
        std::vector<cv::Point> line;
        for (int i = 0; i < length; ++i)
            line.emplace_back(r.x + int(col - drift * i), r.y + int(std::lround(tanTheta * col)) + i);
        lines.push_back(line);
    }
    return lines;
}

// Where the region's lower border lies against the far wall of (a) on this frame: per far scan
// column, the mm from the wall's face (the LI line of (a) where it has one, else its MA line) to the
// border, and whether the echo at the face (grey above halfway between the lumen's median and the
// echo's peak) runs on up to the border or ends before it, and how far before. Returns the summary
// line.
std::string borderAgainstFarEcho(const ImageARGB& image, const std::vector<std::vector<cv::Point>>& lines,
                                 const IMTOutParams& far, float pxPerMm)
{
    std::vector<float> toBorder, echoToBorder;
    int runsOn = 0, ends = 0;
    const bool li = !std::isnan(far.lineLIIntercept) && !std::isnan(far.lineLISlope);
    const float intercept = li ? far.lineLIIntercept : far.lineMAIntercept;
    const float slope = li ? far.lineLISlope : far.lineMASlope;
    for (const std::vector<cv::Point>& line : lines) {
        const int n = int(line.size());
        int at = -1;
        for (int i = 0; i < n; ++i)
            if (line[size_t(i)].y >= intercept + slope * line[size_t(i)].x) {
                at = i;
                break;
            }
        if (at < 6)
            continue;
        auto grey = [&](int i) { // three rows about sample i
            int sum = 0, count = 0;
            for (int j = std::max(0, i - 1); j <= std::min(n - 1, i + 1); ++j) {
                const cv::Point& q = line[size_t(j)];
                if (q.x >= 0 && q.y >= 0 && q.x < image.width && q.y < image.height) {
                    sum += image.grey(q.x, q.y);
                    ++count;
                }
            }
            return count ? float(sum) / float(count) : 0.f;
        };
        std::vector<float> lumen;
        for (int i = 0; i < at - 4; ++i)
            lumen.push_back(grey(i));
        std::nth_element(lumen.begin(), lumen.begin() + std::ptrdiff_t(lumen.size() / 2), lumen.end());
        const float lumenGrey = lumen[lumen.size() / 2];
        int top = at;
        for (int i = std::max(0, at - 3); i <= std::min(n - 1, at + 4); ++i)
            if (grey(i) > grey(top))
                top = i;
        const float mid = (lumenGrey + grey(top)) / 2.f;
        int end = top;
        while (end < n && grey(end) >= mid)
            ++end;
        const double step = std::hypot(double(line[1].x - line[0].x), 1.0);
        toBorder.push_back(float((n - 1 - at) * step / pxPerMm));
        if (end >= n) {
            ++runsOn;
        } else {
            ++ends;
            echoToBorder.push_back(float((n - 1 - end) * step / pxPerMm));
        }
    }
    auto median = [](std::vector<float> v) -> double {
        if (v.empty())
            return NAN;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return double(v[v.size() / 2]);
    };
    auto minimum = [](const std::vector<float>& v) -> double { return v.empty() ? NAN : double(*std::min_element(v.begin(), v.end())); };
    char text[200];
    std::snprintf(text, sizeof text, "%s to border %.2f mm (least %.2f) | echo on to the border on %d of %d columns,"
                  " else ends %.2f mm before it (least %.2f)", li ? "LI" : "MA", median(toBorder), minimum(toBorder), runsOn, runsOn + ends,
                  median(echoToBorder), minimum(echoToBorder));
    return text;
}

void drawFrame(const cv::Mat& bgra, const std::vector<std::vector<cv::Point>>& lines,
               const std::vector<std::vector<cv::Point>>& nearLines, const IMTOutParams& far,
               const IMTOutParams& farC, const IMTOutParams& nearOut, const IMTOutParams& nearC,
               const std::string& file)
{
    constexpr int Scale = 3, Margin = 25;
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (const auto* half : {&nearLines, &lines})
        for (const auto& line : *half)
            for (const cv::Point& q : line) {
                x0 = std::min(x0, q.x);
                y0 = std::min(y0, q.y);
                x1 = std::max(x1, q.x);
                y1 = std::max(y1, q.y);
            }
    x0 = std::max(0, x0 - Margin);
    y0 = std::max(0, y0 - Margin);
    x1 = std::min(bgra.cols - 1, x1 + Margin);
    y1 = std::min(bgra.rows - 1, y1 + Margin);
    const QImage frame(bgra.data, bgra.cols, bgra.rows, int(bgra.step[0]), QImage::Format_RGB32);
    QImage picture = frame.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1).scaled((x1 - x0 + 1) * Scale, (y1 - y0 + 1) * Scale);
    QPainter painter(&picture);
    const auto at = [&](double x, double y) { return QPointF((x - x0 + 0.5) * Scale, (y - y0 + 0.5) * Scale); };
    for (const auto* half : {&nearLines, &lines}) {
        const auto& l = *half;
        painter.setPen(QPen(half == &lines ? Qt::yellow : QColor(160, 160, 0), 1));
        for (size_t k = 0; k + 1 < l.size(); ++k) {
            painter.drawLine(at(l[k].front().x, l[k].front().y), at(l[k + 1].front().x, l[k + 1].front().y));
            painter.drawLine(at(l[k].back().x, l[k].back().y), at(l[k + 1].back().x, l[k + 1].back().y));
        }
        painter.drawLine(at(l.front().front().x, l.front().front().y), at(l.front().back().x, l.front().back().y));
        painter.drawLine(at(l.back().front().x, l.back().front().y), at(l.back().back().x, l.back().back().y));
    }
    const auto drawLine = [&](float intercept, float slope, const QColor& colour) {
        if (std::isnan(intercept) || std::isnan(slope))
            return;
        painter.setPen(QPen(colour, 1));
        painter.drawLine(at(x0, intercept + slope * x0), at(x1, intercept + slope * x1));
    };
    drawLine(far.lineMAIntercept, far.lineMASlope, Qt::red);
    drawLine(far.lineLIIntercept, far.lineLISlope, Qt::magenta);
    drawLine(farC.lineMAIntercept, farC.lineMASlope, Qt::green);
    drawLine(farC.lineLIIntercept, farC.lineLISlope, Qt::cyan);
    drawLine(nearOut.lineMAIntercept, nearOut.lineMASlope, QColor(255, 140, 0));
    drawLine(nearC.lineMAIntercept, nearC.lineMASlope, QColor(70, 110, 220));
    painter.end();
    picture.save(QString::fromStdString(file));
}

struct Row {
    int a = 0, c = 0, aImt = 0, cImt = 0, lost = 0, gained = 0, moved = 0, refused = 0;
    std::map<std::string, int> lostBy; // "far F near N" -> frames
    std::vector<float> da, dc;          // each frame's diameter, mm (NaN: none)
    // The depth of each frame's far and near ends of the diameter, mm from the frame's top (NaN:
    // none): a mirror keeps it, a scale keeps it in mm.
    std::vector<float> farA, nearA, farC, nearC;
};

// Where the two searches part, the frames around tell which one reads the artery: the median of
// the frames up to 7 either side on which both give a diameter within 0.1 mm of each other (NaN
// when there is none). A lost frame whose value lies more than 0.25 mm off it was not a true
// number; a moved frame is judged nearer one search or the other.
struct NeighbourJudgement {
    int lostOff = 0, unjudged = 0, movedNearerC = 0, movedNearerA = 0;
    void add(const NeighbourJudgement& o)
    {
        lostOff += o.lostOff;
        unjudged += o.unjudged;
        movedNearerC += o.movedNearerC;
        movedNearerA += o.movedNearerA;
    }
};

float agreeingNeighbours(const Row& r, size_t frame)
{
    std::vector<float> around;
    for (size_t f = frame >= 7 ? frame - 7 : 0; f <= frame + 7 && f < r.da.size(); ++f)
        if (f != frame && !std::isnan(r.da[f]) && !std::isnan(r.dc[f]) && std::fabs(r.da[f] - r.dc[f]) < 0.1f)
            around.push_back(r.dc[f]);
    if (around.empty())
        return NAN;
    std::nth_element(around.begin(), around.begin() + std::ptrdiff_t(around.size() / 2), around.end());
    return around[around.size() / 2];
}

NeighbourJudgement judgeByNeighbours(const Row& r)
{
    NeighbourJudgement j;
    for (size_t f = 0; f < r.da.size(); ++f) {
        const bool a = !std::isnan(r.da[f]), c = !std::isnan(r.dc[f]);
        if (!a || (c && std::fabs(r.da[f] - r.dc[f]) <= 0.3f))
            continue;
        const float around = agreeingNeighbours(r, f);
        if (std::isnan(around))
            ++j.unjudged;
        else if (!c)
            j.lostOff += std::fabs(r.da[f] - around) > 0.25f;
        else if (std::fabs(r.dc[f] - around) < std::fabs(r.da[f] - around))
            ++j.movedNearerC;
        else
            ++j.movedNearerA;
    }
    return j;
}

// The recorded clip's diameter of a region's frame: where both searches give one within 0.1 mm of
// each other on the frame as recorded, (c)'s, with the depths of its far and near ends; else NaN
// (no value to judge by).
struct Recorded {
    float diameter = NAN, farDepth = NAN, nearDepth = NAN;
};
using Reference = std::vector<std::vector<Recorded>>;

Reference referenceOf(const std::vector<Row>& rows)
{
    Reference out(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t f = 0; f < rows[i].da.size(); ++f) {
            const float a = rows[i].da[f], c = rows[i].dc[f];
            out[i].push_back(!std::isnan(a) && !std::isnan(c) && std::fabs(a - c) <= 0.1f
                                 ? Recorded{c, rows[i].farC[f], rows[i].nearC[f]}
                                 : Recorded{});
        }
    return out;
}

// How each search's frames hold against the recorded clip's values: of the frames with one, those
// each search reads within 0.2 mm of it; of the frames moved by more than 0.3 mm between them, which
// one lies nearer it; of the frames each reads further off, which end of its diameter moved more
// (far or near), and whether the diameter came out short.
struct LineOff {
    int far = 0, nearLine = 0, shorter = 0;
    void add(const LineOff& o)
    {
        far += o.far;
        nearLine += o.nearLine;
        shorter += o.shorter;
    }
};

struct RecordedJudgement {
    int judged = 0, aWithin = 0, cWithin = 0, movedJudged = 0, movedNearerC = 0, movedNearerA = 0;
    LineOff offA, offC;
    void add(const RecordedJudgement& o)
    {
        offA.add(o.offA);
        offC.add(o.offC);
        judged += o.judged;
        aWithin += o.aWithin;
        cWithin += o.cWithin;
        movedJudged += o.movedJudged;
        movedNearerC += o.movedNearerC;
        movedNearerA += o.movedNearerA;
    }
};

RecordedJudgement judgeByRecorded(const Row& r, const std::vector<Recorded>& recorded)
{
    RecordedJudgement j;
    for (size_t f = 0; f < r.da.size() && f < recorded.size(); ++f) {
        const Recorded& rec = recorded[f];
        const float ref = rec.diameter;
        if (std::isnan(ref))
            continue;
        ++j.judged;
        const float a = r.da[f], c = r.dc[f];
        const float offA = std::isnan(a) ? INFINITY : std::fabs(a - ref), offC = std::isnan(c) ? INFINITY : std::fabs(c - ref);
        j.aWithin += offA <= 0.2f;
        j.cWithin += offC <= 0.2f;
        const auto lineOff = [&](float d, float farDepth, float nearDepth, LineOff& off) {
            if (std::isnan(d) || std::fabs(d - ref) <= 0.2f)
                return;
            const bool far = std::fabs(farDepth - rec.farDepth) > std::fabs(nearDepth - rec.nearDepth);
            off.far += far;
            off.nearLine += !far;
            off.shorter += d < ref;
        };
        lineOff(a, r.farA[f], r.nearA[f], j.offA);
        lineOff(c, r.farC[f], r.nearC[f], j.offC);
        if (!std::isnan(a) && !std::isnan(c) && std::fabs(a - c) > 0.3f) {
            ++j.movedJudged;
            j.movedNearerC += offC < offA;
            j.movedNearerA += offA < offC;
        }
    }
    return j;
}

struct Options {
    std::string clip = LMV_REAL_CLIP, dumpFile, drawDir;
    std::vector<std::string> drawRegions;
    std::vector<int> drawFrames;
};

struct Totals {
    int a = 0, c = 0, aImt = 0, cImt = 0, below = 0; // below: regions where c is more than 1 % under a
    NeighbourJudgement neighbours;
    RecordedJudgement recorded;
    std::map<std::string, int> lostBy;
};

// One sweep of the clip, its frames as `variant` makes them (null: as decoded), judged by the
// recorded clip's values where `recorded` is given; `quiet` prints nothing and dumps nothing (the
// recorded clip's own pass under the variants), `rowsOut` receives each region's frames. Returns
// false when a region is refused or the clip cannot be read.
bool sweepClip(const Options& o, const clip_variants::Variant* variant, Totals& totals, std::string& dump,
               const Reference* recorded = nullptr, bool quiet = false, std::vector<Row>* rowsOut = nullptr)
{
    const std::string tag = variant ? variant->name + " | " : std::string();
    const float pxPerMm = clip_variants::pxPerMm(variant);
    const std::vector<real_clip::Region> regions = real_clip::sweep();
    std::vector<walls_before_checks::CarotidWallDetection> a(regions.size());
    std::vector<CarotidWallDetection> c(regions.size());
    // The regions are set on the first frame, whose width a mirrored one needs.
    auto setRegions = [&](int width) {
        for (size_t i = 0; i < regions.size(); ++i) {
            const RoiValues roi = clip_variants::region(variant, regions[i].roi, width);
            if (a[i].algoSetCal(pxPerMm) != 0 || c[i].algoSetCal(pxPerMm) != 0
                || a[i].algoSetROI(roi) != 0 || c[i].algoSetROI(roi) != 0) {
                std::fprintf(stderr, "%sregion refused: %s\n", tag.c_str(), regions[i].name.c_str());
                return false;
            }
        }
        return true;
    };
    if (!variant && !setRegions(0))
        return false;
    std::vector<Row> rows(regions.size());
    int frame = 0;
    bool failed = false;
    const int frames = codecs::decodeFile(o.clip.c_str(), [&](const cv::Mat& decoded) {
        if (failed)
            return;
        const cv::Mat bgra = variant ? clip_variants::apply(*variant, decoded, frame) : decoded;
        if (bgra.empty() || (variant && frame == 0 && !setRegions(decoded.cols))) {
            if (bgra.empty())
                std::fprintf(stderr, "%sframe %d: the variant cannot be made\n", tag.c_str(), frame);
            failed = true;
            return;
        }
        const ImageARGB image = CarotidWallDetection::cvMatToImageARGB(bgra);
        for (size_t i = 0; i < regions.size(); ++i) {
            const bool drawn = !quiet && !o.drawDir.empty() && (o.drawRegions.empty()
                               || std::find(o.drawRegions.begin(), o.drawRegions.end(), regions[i].name) != o.drawRegions.end());
            // The lines (a) finds on this frame, from a copy holding what it held before it.
            IMTOutParams farA, nearA, farC, nearC;
            if (drawn) {
                walls_before_checks::CarotidWallDetection copy = a[i];
                copy.algoImtProcessFar(image, farA);
                copy.algoImtProcessNear(image, nearA);
                CarotidWallDetection copyC = c[i];
                // The near wall after the far one, judged against the far IMT it gives, as the
                // frame's own search does.
                if (copyC.algoImtProcessFar(image, farC) == AlgoWallFound)
                    copyC.farImt = farC.imt;
                if (copyC.algoImtProcessNear(image, nearC) > AlgoWallOnlyMA)
                    nearC = IMTOutParams();
            }
            const FrameResult ra = measureFrame(a[i], image), rc = measureFrame(c[i], image);
            if (drawn && ((ra.diameter && !rc.diameter)
                          || std::find(o.drawFrames.begin(), o.drawFrames.end(), frame) != o.drawFrames.end())) {
                const auto lines = scanLines(c[i], true);
                const std::string file = o.drawDir + "/" + (variant ? variant->name + "_" : std::string())
                                         + std::to_string(i) + "_" + std::to_string(frame) + ".png";
                drawFrame(bgra, lines, scanLines(c[i], false), farA, farC, nearA, nearC, file);
                std::printf("%s%s frame %d (far %d/%s near %d/%s): %s -> %s\n", tag.c_str(), regions[i].name.c_str(), frame,
                            int(c[i].lastFarWall), ruleName(c[i].lastFarRule), int(c[i].lastNearWall),
                            ruleName(c[i].lastNearRule),
                            borderAgainstFarEcho(image, lines, farA, pxPerMm).c_str(), file.c_str());
            }
            Row& row = rows[i];
            row.a += ra.diameter;
            row.c += rc.diameter;
            row.aImt += ra.imt;
            row.cImt += rc.imt;
            row.refused += rc.refused;
            row.da.push_back(ra.diameter ? float(ra.diameterMm) : NAN);
            row.dc.push_back(rc.diameter ? float(rc.diameterMm) : NAN);
            row.farA.push_back(float(ra.farRow / pxPerMm));
            row.nearA.push_back(float(ra.nearRow / pxPerMm));
            row.farC.push_back(float(rc.farRow / pxPerMm));
            row.nearC.push_back(float(rc.nearRow / pxPerMm));
            row.gained += rc.diameter && !ra.diameter;
            row.moved += rc.diameter && ra.diameter && std::fabs(rc.diameterMm - ra.diameterMm) > 0.3;
            if (ra.diameter && !rc.diameter) {
                ++row.lost;
                ++row.lostBy["far " + std::to_string(int(c[i].lastFarWall)) + "/" + ruleName(c[i].lastFarRule)
                             + " near " + std::to_string(int(c[i].lastNearWall)) + "/" + ruleName(c[i].lastNearRule)];
            }
            if (!quiet && !o.dumpFile.empty()) {
                char line[300];
                std::snprintf(line, sizeof line, "%s | %d | c refused %d diameter %d %.4f imt %d %.4f | a diameter %d %.4f imt %d %.4f"
                              " | walls near %d far %d\n", regions[i].name.c_str(), frame, int(rc.refused), int(rc.diameter),
                              rc.diameter ? rc.diameterMm : 0.0, int(rc.imt), rc.imt ? rc.imtMm : 0.0, int(ra.diameter),
                              ra.diameter ? ra.diameterMm : 0.0, int(ra.imt), ra.imt ? ra.imtMm : 0.0,
                              int(c[i].lastNearWall), int(c[i].lastFarWall));
                dump += tag + line;
            }
        }
        ++frame;
    });
    if (frames < 0 || failed) {
        std::fprintf(stderr, "%scannot decode %s\n", tag.c_str(), o.clip.c_str());
        return false;
    }
    if (rowsOut)
        *rowsOut = rows;
    if (quiet)
        return true;
    std::printf("%s%s: %d frames; per region: frames with a diameter (a before the wall checks, c now), far IMTs,"
                " c against a: lost / gained / moved > 0.3 mm, refused\n", tag.c_str(), o.clip.c_str(), frames);
    for (size_t i = 0; i < regions.size(); ++i) {
        const Row& r = rows[i];
        std::printf("%s  %-36s a %3d c %3d | imt a %3d c %3d | lost %3d gained %3d moved %3d refused %3d", tag.c_str(),
                    regions[i].name.c_str(), r.a, r.c, r.aImt, r.cImt, r.lost, r.gained, r.moved, r.refused);
        for (const auto& [why, n] : r.lostBy)
            std::printf(" [%s: %d]", why.c_str(), n);
        const NeighbourJudgement j = judgeByNeighbours(r);
        if (r.lost || r.moved)
            std::printf(" {by the frames around: lost off them %d, moved nearer them c %d a %d}", j.lostOff, j.movedNearerC,
                        j.movedNearerA);
        if (recorded) {
            const RecordedJudgement rj = judgeByRecorded(r, (*recorded)[i]);
            std::printf(" <by the recorded clip: %d frames, within 0.2 mm a %d c %d; moved %d, nearer c %d a %d;"
                        " further off by the far/near line (short) a %d/%d (%d) c %d/%d (%d)>", rj.judged, rj.aWithin,
                        rj.cWithin, rj.movedJudged, rj.movedNearerC, rj.movedNearerA, rj.offA.far, rj.offA.nearLine,
                        rj.offA.shorter, rj.offC.far, rj.offC.nearLine, rj.offC.shorter);
            totals.recorded.add(rj);
        }
        std::printf("\n");
        totals.neighbours.add(j);
        totals.a += r.a;
        totals.c += r.c;
        totals.aImt += r.aImt;
        totals.cImt += r.cImt;
        if (r.c < 0.99 * r.a) {
            ++totals.below;
            for (const auto& [why, n] : r.lostBy)
                totals.lostBy[why] += n;
        }
    }
    std::printf("%stotal frames with a diameter: a %d c %d\n", tag.c_str(), totals.a, totals.c);
    std::printf("%sby the frames around (median of those within 7 where a and c agree): lost frames more than 0.25 mm off"
                " them %d; moved frames nearer them: c %d, a %d; frames with none around to judge by %d\n", tag.c_str(),
                totals.neighbours.lostOff, totals.neighbours.movedNearerC, totals.neighbours.movedNearerA, totals.neighbours.unjudged);
    if (recorded)
        std::printf("%sby the recorded clip (frames where a and c agree within 0.1 mm on it: %d): within 0.2 mm of it a %d c %d;"
                    " moved frames %d, nearer it c %d a %d; further off, by the far/near line (short): a %d/%d (%d) c %d/%d (%d)\n",
                    tag.c_str(), totals.recorded.judged, totals.recorded.aWithin, totals.recorded.cWithin,
                    totals.recorded.movedJudged, totals.recorded.movedNearerC, totals.recorded.movedNearerA,
                    totals.recorded.offA.far, totals.recorded.offA.nearLine, totals.recorded.offA.shorter,
                    totals.recorded.offC.far, totals.recorded.offC.nearLine, totals.recorded.offC.shorter);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    std::vector<const clip_variants::Variant*> variants;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--clip") && i + 1 < argc)
            o.clip = argv[++i];
        else if (!std::strcmp(argv[i], "--draw") && i + 1 < argc)
            o.drawDir = argv[++i];
        else if (!std::strcmp(argv[i], "--region") && i + 1 < argc)
            o.drawRegions.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--frame") && i + 1 < argc)
            o.drawFrames.push_back(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--dump") && i + 1 < argc)
            o.dumpFile = argv[++i];
        else if (!std::strcmp(argv[i], "--variant") && i + 1 < argc) {
            const std::string name = argv[++i];
            if (name == "all") {
                for (const clip_variants::Variant& v : clip_variants::all())
                    variants.push_back(&v);
            } else if (const clip_variants::Variant* v = clip_variants::find(name)) {
                variants.push_back(v);
            } else {
                std::fprintf(stderr, "unknown variant: %s (all, or one of:", name.c_str());
                for (const clip_variants::Variant& known : clip_variants::all())
                    std::fprintf(stderr, " %s", known.name.c_str());
                std::fprintf(stderr, ")\n");
                return 1;
            }
        }
    }
    std::string dump;
    if (variants.empty()) {
        Totals totals;
        if (!sweepClip(o, nullptr, totals, dump))
            return 1;
    } else {
        // The recorded clip's own values first, to judge each variant's frames by.
        Totals plain;
        std::vector<Row> plainRows;
        std::string none;
        if (!sweepClip(o, nullptr, plain, none, nullptr, true, &plainRows))
            return 1;
        const Reference recorded = referenceOf(plainRows);
        std::vector<std::pair<std::string, Totals>> summary;
        for (const clip_variants::Variant* v : variants) {
            Totals totals;
            if (!sweepClip(o, v, totals, dump, &recorded))
                return 1;
            summary.emplace_back(v->name, totals);
            std::fflush(stdout);
        }
        std::printf("variants: frames with a diameter summed over the regions (a before the wall checks, c now), far IMTs,"
                    " regions where c is more than 1 %% below a, and the walls and rules behind their lost frames\n");
        for (const auto& [name, t] : summary) {
            std::printf("  %-9s a %5d c %5d | imt a %5d c %5d | regions below %2d", name.c_str(), t.a, t.c, t.aImt, t.cImt, t.below);
            for (const auto& [why, n] : t.lostBy)
                std::printf(" [%s: %d]", why.c_str(), n);
            std::printf("\n");
        }
        std::printf("variants by the recorded clip: of the frames where a and c agree on it within 0.1 mm, those each reads"
                    " within 0.2 mm of its value; of those moved by more than 0.3 mm, which one lies nearer it; of those"
                    " further off, the ones whose far or near line moved more, and the short ones\n");
        for (const auto& [name, t] : summary) {
            const RecordedJudgement& j = t.recorded;
            std::printf("  %-9s judged %5d | within 0.2 mm a %5d c %5d | moved %4d nearer c %4d a %4d"
                        " | off by far/near (short) a %4d/%4d (%4d) c %4d/%4d (%4d)\n", name.c_str(), j.judged, j.aWithin,
                        j.cWithin, j.movedJudged, j.movedNearerC, j.movedNearerA, j.offA.far, j.offA.nearLine, j.offA.shorter,
                        j.offC.far, j.offC.nearLine, j.offC.shorter);
        }
    }
    if (!o.dumpFile.empty()) {
        FILE* file = std::fopen(o.dumpFile.c_str(), "w");
        if (!file)
            return 1;
        std::fputs(dump.c_str(), file);
        std::fclose(file);
    }
    return 0;
}
