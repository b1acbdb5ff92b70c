/*
 * Runs one document save per saver and keeps a program-wide list of the saves and copies under
 * way. DocumentSaver::start() registers the work in DocumentSaves, then gives
 * StudyDocument::saveInBackground two callbacks that share one SaveJob. Progress is queued to the
 * application's thread; the outcome goes first to the saver, if its screen is still shown, then to
 * DocumentSaves, which drops the entry and announces the end. The job's request number ties a late
 * callback to its own save, and its QPointer covers a saver already deleted.
 */
#include "DocumentSaver.h"

#include "Patient.h"
#include "StringsManager.h"
#include "StudyDocument.h"
#include "StudyEntity.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <memory>

namespace {

// One save: who started it (gone when its screen is), and what it stores in words.
struct SaveJob
{
    QPointer<DocumentSaver> saver;
    quint64 request = 0;
    quint64 id = 0;
    QString description;
};

} // namespace

DocumentSaver::DocumentSaver(QObject *parent) : QObject(parent) {}

DocumentSaver::~DocumentSaver() = default;

QString DocumentSaver::describe(StudyDocument *document)
{
    if (!document)
        return tr("the document");
    QString type = document->getDocumentType();
    if (StringsManager *names = stringsManager()) {
        const QString friendly = names->getFriendlyName(type);
        if (!friendly.isEmpty())
            type = friendly;
    }
    QStringList about;
    StudyEntity *study = document->study();
    if (study) {
        if (Patient *patient = study->patient()) {
            const QString name = QStringList{patient->getFirstName(), patient->getLastName()}.join(QLatin1Char(' ')).trimmed();
            if (!name.isEmpty())
                about << tr("patient %1").arg(name);
        }
        if (study->creation_date().isValid())
            about << tr("study of %1").arg(study->creation_date().toLocalTime().toString(QStringLiteral("yyyy-MM-dd")));
    }
    const QString text = tr("the document \"%1\"").arg(type);
    return about.isEmpty() ? text : text + QStringLiteral(" (") + about.join(QStringLiteral(", ")) + QLatin1Char(')');
}

bool DocumentSaver::save(QObject *document, const QVariantList &tagIds)
{
    return start(document, tagIds, true);
}

bool DocumentSaver::saveCopy(QObject *document, const QVariantList &tagIds)
{
    return start(document, tagIds, false);
}

bool DocumentSaver::start(QObject *object, const QVariantList &tagIds, bool withStudy)
{
    // Refused before anything is written: m_document, m_request and m_description still belong to
    // the running save.
    if (m_saving)
        return false;
    auto *document = qobject_cast<StudyDocument *>(object);
    m_document = document;
    m_description = describe(document);
    auto job = std::make_shared<SaveJob>();
    job->saver = this;
    job->request = ++m_request;
    job->description = m_description;
    // From here the list counts this save, so each path below has to reach ended() with this id,
    // or busy() would stay true.
    job->id = DocumentSaves::instance()->began(m_description);
    m_saving = true;
    setProgress(0);
    emit savingChanged();
    auto progress = [job](double value) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(app, [job, value]() {
            DocumentSaver *self = job->saver.data();
            // A report still queued when its save has ended, or when a newer one has begun, is
            // dropped here instead of moving the wrong bar.
            if (self && self->m_saving && self->m_request == job->request)
                self->setProgress(value);
        }, Qt::QueuedConnection);
    };
    // The screen hears the outcome first (it keeps its data unsaved on a failure), then the
    // program; a screen gone by then leaves the outcome to the program alone.
    auto ended = [job](bool ok, const QString &reason) {
        DocumentSaver *self = job->saver.data();
        // Worked out before finish(), whose signals may delete the saver or start another save and
        // so change what this test would give.
        const bool attended = self && self->m_request == job->request && self->shown();
        if (attended)
            self->finish(ok, reason);
        DocumentSaves::instance()->finished(job->id, job->description, ok, reason, !attended);
    };
    // An outcome known at once still comes after the call returns, even when the saver is gone by
    // then (the program waits for it).
    auto endLater = [ended](const QString &reason) {
        QMetaObject::invokeMethod(DocumentSaves::instance(), [ended, reason]() { ended(false, reason); },
                                  Qt::QueuedConnection);
    };
    if (!document) {
        endLater(StudyDocument::tr("There is no document to save."));
        return true;
    }
    // A refusal to start becomes a queued failure, its reason read now; the caller still gets true
    // and learns the outcome by signal.
    if (!document->saveInBackground(tagIds, progress, ended,
                                    withStudy ? StudyDocument::StudyRows::Store : StudyDocument::StudyRows::Leave))
        endLater(document->lastError());
    return true;
}

bool DocumentSaver::shown() const
{
    // A screen taken off the window waits there for its deletion: it shows nothing any more.
    for (QObject *o = parent(); o; o = o->parent()) {
        if (auto *item = qobject_cast<QQuickItem *>(o))
            return item->window() != nullptr;
    }
    return true;
}

void DocumentSaver::setProgress(double progress)
{
    // qFuzzyCompare is relative, so next to 0 even 1e-15 would count as a change; shifted by 1,
    // both sides compare as equal and no signal is sent.
    if (qFuzzyCompare(m_progress + 1, progress + 1))
        return;
    m_progress = progress;
    emit progressChanged();
}

void DocumentSaver::finish(bool ok, const QString &reason)
{
    // Kept in a local and the member cleared before any signal, since a slot may start the next
    // save, which sets m_document anew. m_saving also falls before ended(), so that such a slot is
    // not refused.
    QPointer<StudyDocument> document = m_document;
    m_document.clear();
    if (ok)
        setProgress(1);
    m_saving = false;
    emit savingChanged();
    emit ended(document.data(), ok, reason);
}

DocumentSaves::DocumentSaves(QObject *parent) : QObject(parent) {}

DocumentSaves *DocumentSaves::instance()
{
    // A QPointer because the application owns the object and deletes it; a later call then makes a
    // new one rather than using a dangling pointer.
    static QPointer<DocumentSaves> saves;
    if (!saves)
        saves = new DocumentSaves(QCoreApplication::instance());
    return saves;
}

bool DocumentSaves::copying() const
{
    return std::any_of(m_running.cbegin(), m_running.cend(), [](const Work &work) { return work.copy; });
}

quint64 DocumentSaves::began(const QString &description, bool copy)
{
    const bool wasBusy = busy();
    m_running.append({++m_next, description, copy});
    // A second plain save changes none of the three properties: busy stays true and description
    // stays the first one's. A copy can turn copying on, so it is announced.
    if (!wasBusy || copy)
        emit busyChanged();
    return m_next;
}

quint64 DocumentSaves::beganCopy(const QString &description)
{
    return began(description, true);
}

bool DocumentSaves::take(quint64 id, Work *work)
{
    for (int i = 0; i < m_running.size(); ++i) {
        if (m_running.at(i).id == id) {
            *work = m_running.takeAt(i);
            return true;
        }
    }
    return false;
}

void DocumentSaves::finished(quint64 id, const QString &description, bool ok, const QString &reason, bool unattended)
{
    // Read before take() shifts the list: with saves 1 and 2 running, the end of 2 leaves
    // description alone, while the end of 1 moves it on to 2.
    const bool wasFirst = !m_running.isEmpty() && m_running.first().id == id;
    Work work;
    const bool listed = take(id, &work);
    if (unattended)
        qWarning().noquote() << "a save ended after its screen was gone:" << description
                             << (ok ? QStringLiteral("stored") : QStringLiteral("not stored: ") + reason);
    // Whoever waits for the saves sees this one over when it hears its outcome.
    if (wasFirst || !busy() || (listed && work.copy))
        emit busyChanged();
    emit ended(description, ok, reason, unattended, listed && work.copy);
}

void DocumentSaves::finishedCopy(quint64 id, bool ok, const QString &reason)
{
    QString description;
    for (const Work &work : qAsConst(m_running)) {
        if (work.id == id)
            description = work.description;
    }
    finished(id, description, ok, reason, false);
}

void DocumentSaves::abandonedCopy(quint64 id)
{
    // An id already ended or given up is ignored, without a signal.
    Work work;
    if (!take(id, &work))
        return;
    qWarning().noquote() << "no longer waited for, its study closed:" << work.description;
    emit busyChanged();
}
