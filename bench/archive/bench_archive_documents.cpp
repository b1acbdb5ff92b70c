// A 10-minute FMD examination at 30 fps with everything the analysis screen records per frame,
// stored in the archive, then selected in the documents table as the table does it: the row's
// study loaded for the module, the stored preview read, and the row's preview and picture read by
// the document loader on its worker. The GUI thread's longest stretch from the selection until the
// row shows them is the figure (median of a few selections). Beside it: the same document read
// whole on the GUI thread (as the table read it when no preview was stored, and as the review
// opened), its per-frame lists read value by value as the former reader read them, the whole
// document read through the loader for the review, with its own longest GUI stretch, and the
// document duplicated from the table (read and written off the window), with its longest GUI stretch.
#include "bench_archive_documents.h"

#include "BenchReport.h"
#include "BenchStudies.h"
#include "DocumentLoader.h"
#include "DocumentsPreviewsQueryFilter.h"
#include "LMVRegistration.h"
#include "LMVStream.h"
#include "LMVTesmira.h"
#include "LongFmdDocument.h"
#include "ResidentMemory.h"
#include "StudyDocument.h"
#include "StudyEntity.h"
#include "TimedList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaProperty>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {
const double kMinutes = bench::pick(10.0, 0.5);
const int kSelections = bench::pick(5, 2);
constexpr double kSelectTargetMs = 100;
constexpr double kDuplicateTargetMs = 100;

// Runs the event loop until `done` holds, noting the longest turn; false after a minute.
bool longestTurnUntil(const bool &done, double *longestMs)
{
    QElapsedTimer total;
    total.start();
    while (!done && total.elapsed() < 60000) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        *longestMs = qMax(*longestMs, turn.nsecsElapsed() / 1e6);
    }
    return done;
}

// The per-frame lists of the data file read value by value, as the reader did before frames of
// points were read into their packed form: every point a variant of a list. `growthMb`: the most
// resident memory one list took.
double valueByValueMs(StudyDocument *doc, double *growthMb)
{
    malloc_trim(0);
    const double before = residentMb();
    *growthMb = 0;
    QFile file(doc->dataFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QElapsedTimer timer;
    timer.start();
    const QByteArray bytes = file.readAll();
    QDataStream in(bytes);
    storage::prepareStream(in);
    quint32 magic = 0, version = 0;
    in >> magic >> version;
    const QMetaObject *mo = doc->metaObject();
    for (int i = 0; i < mo->propertyCount() && in.status() == QDataStream::Ok; ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isStored(doc) || p.isFinal())
            continue;
        if (p.userType() != qMetaTypeId<TimedList>()) {
            storage::skipVariant(in, p.userType());
            continue;
        }
        // The variant's header (user type, null flag, name), the list's header, then the frames.
        quint32 type = 0;
        qint8 isNull = 0;
        QByteArray name;
        qint32 listMagic = 0, listVersion = 0;
        double fps = 0;
        quint32 count = 0;
        in >> type >> isNull >> name >> listMagic >> listVersion >> fps >> count;
        QVariantList frames;
        for (quint32 f = 0; f < count && in.status() == QDataStream::Ok; ++f) {
            QVariant frame;
            storage::readVariant(in, frame);
            frames.append(frame);
        }
        *growthMb = qMax(*growthMb, residentMb() - before);
    }
    return in.status() == QDataStream::Ok ? timer.nsecsElapsed() / 1e6 : -1;
}
} // namespace

QStringList benchLongDocuments()
{
    LMVCommon::registerTypes(nullptr); // the value types' streams, as the program registers them
    LMVTesmira module;
    QString error;
    std::unique_ptr<StudyEntity> study(makeLongFmdStudy(&module, kMinutes, &error));
    StudyDocument *doc = longFmdDocument(study.get());
    if (!doc) {
        std::fprintf(stderr, "the long document could not be made: %s\n", qPrintable(error));
        bench::figure("document_select_10min_gui_block_ms", -1, 1, "ms");
        return {QStringLiteral("document_select_10min_gui_block_ms")};
    }
    const int studyId = study->id();
    const int documentId = doc->id();
    bench::figure("document_10min_data_file", QFile(doc->dataFilePath()).size() / 1048576.0, 1, "MB");

    // Selecting the row, as the documents table does.
    QVector<double> blocks, ready;
    bool ok = true;
    for (int i = 0; i < kSelections && ok; ++i) {
        StudyEntity rowStudy;
        DocumentLoader loader;
        bool shown = false;
        QString preview;
        QObject::connect(&loader, &DocumentLoader::rowLoaded, [&](int, const QString &text, const QVariant &) {
            shown = true;
            preview = text;
        });
        QElapsedTimer all;
        all.start();
        QElapsedTimer selection;
        selection.start();
        ok = rowStudy.loadWithFactory(&module, studyId);
        const QString stored = DocumentsPreviewsQueryFilter().getPreview(documentId);
        StudyDocument *row = rowStudy.getDocumentFromId(documentId);
        ok = ok && row && !stored.isEmpty() && loader.loadRow(row);
        double longest = selection.nsecsElapsed() / 1e6;
        ok = ok && longestTurnUntil(shown, &longest);
        blocks << longest;
        ready << all.nsecsElapsed() / 1e6;
        ok = ok && preview == stored;
    }
    const double blockMs = ok ? median(blocks) : -1;

    // Read whole on the GUI thread: what the table did without a stored preview, and the review.
    QVector<double> wholes;
    for (int i = 0; i < 3 && ok; ++i) {
        StudyEntity rowStudy;
        ok = rowStudy.loadWithFactory(&module, studyId);
        QElapsedTimer timer;
        timer.start();
        ok = ok && rowStudy.getDocumentFromId(documentId)->load(documentId);
        wholes << timer.nsecsElapsed() / 1e6;
    }
    const double wholeMs = ok ? median(wholes) : -1;
    double byValueMb = 0;
    const double byValueMs = valueByValueMs(doc, &byValueMb);
    // The same lists as the document holds them once read whole.
    double wholeMb = 0;
    {
        malloc_trim(0);
        const double before = residentMb();
        StudyEntity rowStudy;
        ok = ok && rowStudy.loadWithFactory(&module, studyId) && rowStudy.getDocumentFromId(documentId)->load(documentId);
        wholeMb = residentMb() - before;
    }

    // Read whole through the loader, as the review window does.
    double openBlockMs = -1, openReadyMs = -1;
    {
        StudyEntity rowStudy;
        DocumentLoader loader;
        bool loaded = false, read = false;
        QObject::connect(&loader, &DocumentLoader::loaded, [&](QObject *, bool good) {
            loaded = true;
            read = good;
        });
        ok = ok && rowStudy.loadWithFactory(&module, studyId);
        QElapsedTimer all;
        all.start();
        ok = ok && loader.load(rowStudy.getDocumentFromId(documentId));
        double longest = all.nsecsElapsed() / 1e6;
        ok = ok && longestTurnUntil(loaded, &longest) && read;
        openBlockMs = ok ? longest : -1;
        openReadyMs = ok ? all.nsecsElapsed() / 1e6 : -1;
    }

    // Duplicated from the documents table: the study as the table holds it, the document unread.
    double duplicateBlockMs = -1, duplicateReadyMs = -1;
    bool copyEqual = false;
    {
        StudyEntity rowStudy;
        bool ended = false, stored = false;
        int copyId = -1;
        QObject::connect(&rowStudy, &StudyEntity::documentDuplicated, [&](int, int id, bool good, const QString &why) {
            ended = true;
            stored = good;
            copyId = id;
            if (!good)
                std::fprintf(stderr, "the duplicate failed: %s\n", qPrintable(why));
        });
        ok = ok && rowStudy.loadWithFactory(&module, studyId);
        QElapsedTimer all;
        all.start();
        ok = ok && rowStudy.duplicateDocInBackground(&module, documentId);
        double longest = all.nsecsElapsed() / 1e6;
        ok = ok && longestTurnUntil(ended, &longest) && stored;
        duplicateBlockMs = ok ? longest : -1;
        duplicateReadyMs = ok ? all.nsecsElapsed() / 1e6 : -1;
        if (ok) {
            QFile original(StudyEntity::documentDataFilePath(studyId, documentId));
            QFile copy(StudyEntity::documentDataFilePath(studyId, copyId));
            copyEqual = original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly)
                        && original.size() == copy.size() && original.readAll() == copy.readAll();
        }
    }
    study->remove();

    bench::figure("document_select_10min_gui_block_ms", blockMs, 1, "ms (target < %.0f ms)", kSelectTargetMs);
    bench::figure("document_select_10min_row_shown_ms", ok ? median(ready) : -1, 1, "ms");
    bench::figure("document_load_10min_on_gui_thread_ms", wholeMs, 1, "ms");
    bench::figure("document_contours_10min_value_by_value_ms", byValueMs, 1, "ms");
    bench::difference("document_contours_10min_value_by_value_one_list_mb", byValueMs >= 0 ? byValueMb : qQNaN(), 1, "MB");
    bench::difference("document_load_10min_held_mb", ok ? wholeMb : qQNaN(), 1, "MB");
    bench::figure("document_open_10min_gui_block_ms", openBlockMs, 1, "ms");
    bench::figure("document_open_10min_ready_ms", openReadyMs, 1, "ms");
    bench::figure("document_duplicate_10min_gui_block_ms", duplicateBlockMs, 1, "ms (target < %.0f ms)", kDuplicateTargetMs);
    bench::figure("document_duplicate_10min_ready_ms", duplicateReadyMs, 1, "ms");
    bench::figure("document_duplicate_10min_copy_equal", copyEqual ? 1 : 0, 0, "(1: the copy's data file equals the original's)");
    QStringList missed;
    if (blockMs < 0 || blockMs >= kSelectTargetMs)
        missed << QStringLiteral("document_select_10min_gui_block_ms");
    if (duplicateBlockMs < 0 || duplicateBlockMs >= kDuplicateTargetMs || !copyEqual)
        missed << QStringLiteral("document_duplicate_10min_gui_block_ms");
    return missed;
}
