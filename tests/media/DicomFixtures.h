/*
 * Writes DICOM image files for tests and alters files already on disk. writeDicom turns a
 * DicomFixture into an explicit little endian file, and convertDicom passes such a file to a
 * command-line tool, with the options of one transferSyntaxConversions entry, to get it in another
 * transfer syntax. The functions share no state and hand over through file names, so a source must
 * exist before it is converted, damaged or given another frame count. Those that rewrite a file
 * load it, change the data set in memory and save it under the same name.
 */
#pragma once
// Small DICOM files made by the tests themselves: DCMTK's writer for the data set, DCMTK's
// command-line tools (dcmconv, dcmcrle, dcmcjpeg, img2dcm) for the other transfer syntaxes.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <functional>
#include <utility>

// The defaults describe one 8-bit RGB frame, which takes 64 * 48 * 3 = 9216 bytes in `pixels`.
// Nothing compares that size with the attributes, so a mismatch goes into the file as given.
struct DicomFixture {
    int width = 64;
    int height = 48;
    int frames = 1;
    // Matters only when `frames` is above 1: false leaves the attribute out while `pixels` still
    // holds all the frames.
    bool writeNumberOfFrames = true;
    QString photometric = QStringLiteral("RGB"); // RGB, MONOCHROME1/2, PALETTE COLOR, YBR_FULL_422
    int bitsAllocated = 8;
    QByteArray pixels; // all frames, as stored
    // Applied after the standard attributes, so an entry with the same tag replaces the value
    // derived from the fields above.
    QVector<std::pair<DcmTagKey, QString>> attributes;
    // Runs after `attributes` and before the pixel data is put in, for content that a plain string
    // cannot express, such as sequences.
    std::function<void(DcmDataset *)> extra;
};

// Every name other than MONO... and PALETTE COLOR counts as three samples, YBR_FULL_422 included.
// writeDicom takes Samples per Pixel from this and also whether to write Planar Configuration.
inline int samplesOf(const QString &photometric)
{
    return photometric.startsWith(QLatin1String("MONO")) || photometric == QLatin1String("PALETTE COLOR") ? 1 : 3;
}

// RGB frames whose colours depend on x, y and the frame index (known answer for every pixel).
inline QByteArray rgbPattern(int width, int height, int frames)
{
    QByteArray data;
    data.reserve(width * height * 3 * frames);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Pixel x = 10, y = 4 of frame 1 gives 56, 28, 60. The mask wraps larger sums: x =
                // 63 in frame 1 gives 268, stored as 12. The channels weigh x, y and the frame
                // differently, so a swap of channels, axes or neighbouring frames shows up. Frame
                // 32 looks like frame 0 again.
                data.append(char((x * 4 + f * 16) & 0xFF));
                data.append(char((y * 5 + f * 8) & 0xFF));
                data.append(char(((x + y) * 2 + f * 32) & 0xFF));
            }
    return data;
}

inline QByteArray expectedRgb(int width, int height, int frame)
{
    // `frame` counts from 0. All frames up to it are built and the last one is cut off the end:
    // frame 2 at 64 x 48 builds 27648 bytes and returns the final 9216.
    return rgbPattern(width, height, frame + 1).right(width * height * 3);
}

inline bool writeDicom(const QString &fileName, const DicomFixture &fixture)
{
    DcmFileFormat file;
    DcmDataset *ds = file.getDataset();
    // One buffer serves three identifiers, because each is copied into the data set before the
    // next call overwrites it.
    char uid[100];
    // The class follows `frames` alone, so a multi-frame fixture without Number of Frames still
    // claims the multi-frame class.
    ds->putAndInsertString(DCM_SOPClassUID, fixture.frames > 1 ? UID_UltrasoundMultiframeImageStorage
                                                           : UID_UltrasoundImageStorage);
    ds->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    ds->putAndInsertString(DCM_StudyInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_STUDY_UID_ROOT));
    ds->putAndInsertString(DCM_SeriesInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_SERIES_UID_ROOT));
    ds->putAndInsertString(DCM_Modality, "US");
    const int samples = samplesOf(fixture.photometric);
    ds->putAndInsertUint16(DCM_SamplesPerPixel, Uint16(samples));
    ds->putAndInsertString(DCM_PhotometricInterpretation, fixture.photometric.toLatin1().constData());
    // 0 means samples interleaved by pixel, the order in which rgbPattern appends them.
    if (samples == 3)
        ds->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    ds->putAndInsertUint16(DCM_Rows, Uint16(fixture.height));
    ds->putAndInsertUint16(DCM_Columns, Uint16(fixture.width));
    ds->putAndInsertUint16(DCM_BitsAllocated, Uint16(fixture.bitsAllocated));
    ds->putAndInsertUint16(DCM_BitsStored, Uint16(fixture.bitsAllocated));
    ds->putAndInsertUint16(DCM_HighBit, Uint16(fixture.bitsAllocated - 1));
    ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
    if (fixture.writeNumberOfFrames && fixture.frames > 1)
        ds->putAndInsertString(DCM_NumberOfFrames, QByteArray::number(fixture.frames).constData());
    for (const auto &a : fixture.attributes)
        ds->putAndInsertString(a.first, a.second.toUtf8().constData());
    if (fixture.extra)
        fixture.extra(ds);
    // The 16-bit call counts words, not bytes: a 64 x 48 one-sample frame has 6144 bytes and
    // passes 3072. The samples must be in the host's byte order, since DCMTK handles them as
    // Uint16 values.
    if (fixture.bitsAllocated == 16)
        ds->putAndInsertUint16Array(DCM_PixelData, reinterpret_cast<const Uint16 *>(fixture.pixels.constData()),
                                    unsigned(fixture.pixels.size() / 2));
    else
        ds->putAndInsertUint8Array(DCM_PixelData, reinterpret_cast<const Uint8 *>(fixture.pixels.constData()),
                                   unsigned(fixture.pixels.size()));
    return file.saveFile(QFile::encodeName(fileName).constData(), EXS_LittleEndianExplicit).good();
}

// Runs one of DCMTK's tools; empty text on success.
inline QString runTool(const QString &tool, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return tool + QStringLiteral(" is missing");
    QProcess p;
    p.start(program, arguments);
    // waitForFinished also returns false when the program could not start or ran longer than 60
    // seconds. The exit code has a meaning only after a normal exit, so that is tested first.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString();
}

// The tool and options that turn an explicit little endian file into each transfer syntax.
inline QVector<std::pair<QString, QStringList>> transferSyntaxConversions()
{
    // In each pair the first part is a label and the list starts with the program name. An empty
    // list makes convertDicom copy the file.
    return {
        {QStringLiteral("explicit little endian"), {}},
        {QStringLiteral("implicit little endian"), {"dcmconv", "+ti"}},
        {QStringLiteral("explicit big endian"), {"dcmconv", "+tb"}},
        {QStringLiteral("RLE"), {"dcmcrle"}},
        {QStringLiteral("JPEG baseline YBR"), {"dcmcjpeg", "+eb"}},
        {QStringLiteral("JPEG baseline RGB"), {"dcmcjpeg", "+eb", "+cr"}},
        {QStringLiteral("JPEG extended"), {"dcmcjpeg", "+ee"}},
        {QStringLiteral("JPEG lossless 14"), {"dcmcjpeg", "+el"}},
        {QStringLiteral("JPEG lossless SV1"), {"dcmcjpeg", "+e1"}},
        {QStringLiteral("deflated explicit little endian"), {"dcmconv", "+td"}},
    };
}

// Converts source into target with a tool and its options (a copy when there are none).
inline QString convertDicom(const QStringList &toolAndOptions, const QString &source, const QString &target)
{
    if (toolAndOptions.isEmpty()) {
        // QFile::copy refuses to overwrite, so an old target has to go first. Source and target
        // must therefore be different files.
        QFile::remove(target);
        return QFile::copy(source, target) ? QString() : QStringLiteral("copy failed");
    }
    // {"dcmcjpeg", "+eb", "+cr"} becomes dcmcjpeg +eb +cr source target.
    return runTool(toolAndOptions.first(), toolAndOptions.mid(1) + QStringList{source, target});
}

// Changes, in place, the compressed bytes of one frame of a file that keeps one fragment per frame.
inline bool damageFrame(const QString &fileName, int frame, const std::function<void(Uint8 *, Uint32)> &damage)
{
    DcmFileFormat ff;
    // Everything is read before the same file is written again.
    if (ff.loadFile(QFile::encodeName(fileName).constData()).bad() || ff.loadAllDataIntoMemory().bad())
        return false;
    DcmDataset *ds = ff.getDataset();
    // Needed twice: to find the compressed representation, and to save in the same syntax so that
    // no codec has to re-encode the frame.
    const E_TransferSyntax xfer = ds->getOriginalXfer();
    DcmElement *element = nullptr;
    DcmPixelSequence *sequence = nullptr;
    DcmPixelItem *item = nullptr;
    Uint8 *bytes = nullptr;
    if (ds->findAndGetElement(DCM_PixelData, element).bad())
        return false;
    auto *pixels = dynamic_cast<DcmPixelData *>(element);
    // Item 0 is the offset table, so frame 0 is item 1. Native pixel data has no such sequence and
    // ends here with false, as does a frame beyond the last item.
    if (!pixels || pixels->getEncapsulatedRepresentation(xfer, nullptr, sequence).bad() || !sequence
        || sequence->getItem(item, Uint32(frame + 1)).bad() || item->getUint8Array(bytes).bad() || !bytes)
        return false;
    // `bytes` points into the item's own buffer, so edits go straight into what is saved. The
    // callback must stay within the given length, which it cannot change.
    damage(bytes, item->getLength());
    return ff.saveFile(QFile::encodeName(fileName).constData(), xfer).good();
}

// A file in a transfer syntax no codec here decodes (JPEG 2000), holding one made-up fragment.
inline bool writeJpeg2000(const QString &fileName)
{
    DicomFixture fixture;
    fixture.pixels = rgbPattern(fixture.width, fixture.height, 1);
    if (!writeDicom(fileName, fixture))
        return false;
    DcmFileFormat ff;
    if (ff.loadFile(QFile::encodeName(fileName).constData()).bad())
        return false;
    DcmDataset *ds = ff.getDataset();
    auto *pixels = new DcmPixelData(DCM_PixelData);
    auto *sequence = new DcmPixelSequence(DcmTag(DCM_PixelData, EVR_OB));
    // An empty offset table. Readers take the first item as the table, so without it the fragment
    // itself would be read as one.
    sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB)));
    auto *fragment = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
    const Uint8 codestream[8] = {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x2F, 0x00, 0x00};
    fragment->putUint8Array(codestream, 8);
    sequence->insert(fragment);
    pixels->putOriginalRepresentation(EXS_JPEG2000LosslessOnly, nullptr, sequence);
    // Ownership moves along the chain, from fragment to sequence to pixel element to data set, so
    // nothing is deleted here. `true` replaces the native pixel data that writeDicom stored.
    ds->insert(pixels, true);
    return ff.saveFile(QFile::encodeName(fileName).constData(), EXS_JPEG2000LosslessOnly).good();
}

// A 640 x 480 RGB file whose pixel data is one made-up fragment of `fragmentBytes` bytes in an
// encapsulated transfer syntax; `metaUid`, when given, is written as the file's transfer syntax
// instead (for syntaxes newer than the toolkit).
inline bool writeEncapsulated(const QString &fileName, int fragmentBytes, const char *metaUid = nullptr)
{
    DicomFixture fixture;
    fixture.width = 640;
    fixture.height = 480;
    // Only a placeholder, replaced below by the compressed fragment; the attributes still say 640
    // x 480.
    fixture.pixels = QByteArray(4, 'x');
    if (!writeDicom(fileName, fixture))
        return false;
    DcmFileFormat ff;
    // DCMTK may leave large values in the file until they are needed, so they are fetched before
    // the file is overwritten.
    if (ff.loadFile(QFile::encodeName(fileName).constData()).bad() || ff.loadAllDataIntoMemory().bad())
        return false;
    auto *pixels = new DcmPixelData(DCM_PixelData);
    auto *sequence = new DcmPixelSequence(DcmTag(DCM_PixelData, EVR_OB));
    sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB)));
    auto *fragment = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
    // DICOM values have an even length, so an odd size is rounded down: 1001 becomes 1000. From 4
    // bytes up, replacing the start keeps the size.
    QByteArray codestream(fragmentBytes & ~1, char(0x5A));
    codestream.replace(0, 4, QByteArray("\xFF\x4F\xFF\x51", 4));
    fragment->putUint8Array(reinterpret_cast<const Uint8 *>(codestream.constData()), Uint32(codestream.size()));
    sequence->insert(fragment);
    pixels->putOriginalRepresentation(EXS_JPEG2000LosslessOnly, nullptr, sequence);
    ff.getDataset()->insert(pixels, true);
    const QByteArray name = QFile::encodeName(fileName);
    if (ff.saveFile(name.constData(), EXS_JPEG2000LosslessOnly).bad())
        return false;
    if (!metaUid)
        return true;
    // The file is read again while its header still names a syntax the toolkit can parse; only
    // then is the identifier exchanged.
    DcmFileFormat again;
    if (again.loadFile(name.constData()).bad() || again.loadAllDataIntoMemory().bad()
        || again.getMetaInfo()->putAndInsertString(DCM_TransferSyntaxUID, metaUid).bad())
        return false;
    // EWM_dontUpdateMeta keeps `metaUid` in the header. The default mode would set the identifier
    // back to that of the syntax passed here, in which the data set is still encoded.
    return again.saveFile(name.constData(), EXS_JPEG2000LosslessOnly, EET_ExplicitLength, EGL_recalcGL, EPD_noChange, 0,
                          0, EWM_dontUpdateMeta)
        .good();
}

// Rewrites a file's Number of Frames, keeping its transfer syntax and pixel data.
inline bool setNumberOfFrames(const QString &fileName, const QString &frames)
{
    DcmFileFormat ff;
    const QByteArray name = QFile::encodeName(fileName);
    if (ff.loadFile(name.constData()).bad() || ff.loadAllDataIntoMemory().bad())
        return false;
    DcmDataset *ds = ff.getDataset();
    const E_TransferSyntax xfer = ds->getOriginalXfer();
    // The text goes in as given and is not compared with the pixel data, so the count can disagree
    // with the frames present.
    return ds->putAndInsertString(DCM_NumberOfFrames, frames.toLatin1().constData()).good()
        && ff.saveFile(name.constData(), xfer).good();
}
