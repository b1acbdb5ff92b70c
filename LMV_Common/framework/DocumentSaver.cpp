#include "DocumentSaver.h"

#include "StudyDocument.h"

#include <QCoreApplication>

DocumentSaver::DocumentSaver(QObject *parent) : QObject(parent) {}

DocumentSaver::~DocumentSaver() = default;

bool DocumentSaver::save(QObject *object, const QVariantList &tagIds)
{
    if (m_saving)
        return false;
    auto *document = qobject_cast<StudyDocument *>(object);
    m_document = document;
    const quint64 request = ++m_request;
    m_saving = true;
    setProgress(0);
    emit savingChanged();
    QPointer<DocumentSaver> self(this);
    auto progress = [self, request](double value) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(app, [self, request, value]() {
            if (self && self->m_saving && self->m_request == request)
                self->setProgress(value);
        }, Qt::QueuedConnection);
    };
    auto ended = [self, request](bool ok, const QString &reason) {
        if (self && self->m_request == request)
            self->finish(ok, reason);
    };
    if (!document) {
        const QString reason = StudyDocument::tr("There is no document to save.");
        QMetaObject::invokeMethod(this, [ended, reason]() { ended(false, reason); }, Qt::QueuedConnection);
        return true;
    }
    if (!document->saveInBackground(tagIds, progress, ended)) {
        const QString reason = document->lastError();
        QMetaObject::invokeMethod(this, [ended, reason]() { ended(false, reason); }, Qt::QueuedConnection);
    }
    return true;
}

void DocumentSaver::setProgress(double progress)
{
    if (qFuzzyCompare(m_progress + 1, progress + 1))
        return;
    m_progress = progress;
    emit progressChanged();
}

void DocumentSaver::finish(bool ok, const QString &reason)
{
    QPointer<StudyDocument> document = m_document;
    m_document.clear();
    if (ok)
        setProgress(1);
    m_saving = false;
    emit savingChanged();
    emit ended(document.data(), ok, reason);
}
