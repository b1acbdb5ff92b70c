#include "DocumentLoader.h"

#include "LMVFileCopy.h"
#include "StudyDocument.h"
#include "StudyEntity.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaProperty>
#include <QPointer>
#include <QThreadPool>
#include <QVector>

#include <algorithm>
#include <iterator>

#include <memory>

namespace {
QThreadPool *readerPool = nullptr;

// The program ends: reads not yet begun are dropped, and those under way are waited for, while
// the application still stands (a read uses the program's shared tables, which go after it).
void stopReaders()
{
    readerPool->clear();
    readerPool->waitForDone();
}

// Its own threads: the global pool runs the long study operations, which must not hold up a
// document the operator is waiting for.
QThreadPool &readers()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(10000);
        readerPool = p;
        qAddPostRoutine(stopReaders);
        return p;
    }();
    return *pool;
}
} // namespace

DocumentLoader::DocumentLoader(QObject *parent) : QObject(parent) {}

DocumentLoader::~DocumentLoader() = default;

bool DocumentLoader::load(QObject *document)
{
    return start(document, false);
}

bool DocumentLoader::loadRow(QObject *document)
{
    return start(document, true);
}

void DocumentLoader::cancel()
{
    ++m_request;
    setLoading(false);
}

void DocumentLoader::release(QObject *object)
{
    auto *document = qobject_cast<StudyDocument *>(object);
    if (!document)
        return;
    // The values unload() resets, taken first: the document then only lets go of them, and the
    // worker, left their only holder, frees them.
    QVector<QVariant> values;
    const QMetaObject *mo = document->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (p.isResettable())
            values.append(p.read(document));
    }
    document->unload();
    readers().start([values = std::move(values)]() mutable { values.clear(); });
}

bool DocumentLoader::exportFile(QObject *object, const QString &operation, const QUrl &file)
{
    ++m_request;
    setLoading(false);
    auto *document = qobject_cast<StudyDocument *>(object);
    if (!document || document->id() == -1) {
        setErrorString(document ? tr("The document has not been stored yet.") : tr("There is no document to read."));
        return false;
    }
    static const struct {
        const char *operation;
        bool data;
        bool tabs;
    } kKinds[] = {{"exportResultsCsv", false, false},
                  {"exportResultsTsv", false, true},
                  {"exportDataCsv", true, false},
                  {"exportDataTsv", true, true}};
    const auto *kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [&operation](const auto &k) { return operation == QLatin1String(k.operation); });
    if (kind == std::end(kKinds)) {
        qWarning() << "DocumentLoader: unknown export" << operation;
        setErrorString(tr("This kind of export is not known."));
        return false;
    }
    setErrorString(QString());
    setLoading(true);
    const char separator = kind->tabs ? '\t' : StudyEntity::csvSeparator().toLatin1();
    // The archive's part now, on this thread; the document's own part from the copy.
    const StudyDocument::ExportFrame frame = document->exportFrame(file, separator, kind->data);
    StudyDocument::DataFileReader reader = document->dataFileReader(StudyDocument::DataPart::Whole);
    reader.keepOnReadingThread();
    const quint64 request = m_request;
    QPointer<DocumentLoader> self(this);
    QPointer<StudyDocument> target(document);
    readers().start([reader, frame, self, target, request]() {
        QString reason;
        bool ok = false;
        {
            // Made, printed and freed here: freeing a long examination's data alone holds a thread
            // for a tenth of a second.
            const std::unique_ptr<StudyDocument> copy = reader.read(&reason);
            ok = copy && StudyDocument::writeExport(frame, *copy, &reason);
        }
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [self, target, request, ok, reason]() {
                if (!self || request != self->m_request)
                    return; // superseded or cancelled; the file is written all the same
                self->setLoading(false);
                self->setErrorString(ok ? QString() : reason);
                emit self->exported(target.data(), ok);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool DocumentLoader::start(QObject *object, bool row)
{
    ++m_request;
    auto *document = qobject_cast<StudyDocument *>(object);
    if (!document || document->id() == -1) {
        setLoading(false);
        setErrorString(document ? tr("The document has not been stored yet.") : tr("There is no document to read."));
        return false;
    }
    setErrorString(QString());
    setLoading(true);
    const quint64 request = m_request;
    const StudyDocument::DataFileReader reader =
        document->dataFileReader(row ? StudyDocument::DataPart::Row : StudyDocument::DataPart::Whole);
    QPointer<DocumentLoader> self(this);
    QPointer<StudyDocument> target(document);
    const int documentId = document->id();
    // Everything the GUI thread owns or shares (the guards, the reason, the copy) is moved into the
    // delivery: the worker keeps no reference once it has posted it, so none is let go there.
    readers().start([reader, self, target, request, documentId, row]() mutable {
        storage::reachStep(row ? "document: read row" : "document: read data");
        auto reason = std::make_shared<QString>();
        bool badContent = false;
        // Shared with the delivery only: the copy already belongs to the GUI thread and is
        // deleted there, with the delivery or with the dropped event.
        std::shared_ptr<StudyDocument> copy(reader.read(reason.get(), &badContent).release());
        // Delivered through the application object, which outlives any loader; the loader is
        // looked at on the GUI thread only.
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [self = std::move(self), target = std::move(target), request, documentId, row, reason = std::move(reason),
             badContent, copy = std::move(copy)]() {
                if (!self || request != self->m_request)
                    return; // superseded or cancelled
                self->setLoading(false);
                if (row) {
                    if (!copy) {
                        self->setErrorString(*reason);
                        emit self->rowFailed(documentId, *reason);
                        return;
                    }
                    emit self->rowLoaded(documentId, copy->getPreview(), copy->picture());
                    return;
                }
                if (!target) {
                    self->setErrorString(tr("The document was closed while it was read."));
                    emit self->loaded(nullptr, false);
                    return;
                }
                if (!copy || !target->takeDataFrom(*copy)) {
                    // A file that does not hold this document's data: the document says so, as a
                    // load of it would (its review then says it holds no valid data).
                    if (badContent)
                        target->markDataInvalid();
                    self->setErrorString(copy ? tr("The document could not be read.") : *reason);
                    emit self->loaded(target.data(), false);
                    return;
                }
                emit self->loaded(target.data(), true);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void DocumentLoader::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void DocumentLoader::setErrorString(const QString &reason)
{
    if (m_errorString == reason)
        return;
    m_errorString = reason;
    emit errorStringChanged();
}
