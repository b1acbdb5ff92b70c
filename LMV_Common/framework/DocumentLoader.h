#pragma once

#include "lmvglobal.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

class StudyDocument;

// Reads documents' data files on a worker thread and hands what they hold to the GUI thread, so
// a long examination never blocks the window: a whole document (a review opens on it) or what the
// documents table shows of a row (its preview and picture, without the per-frame data). One
// request at a time: a new one, or cancel(), drops what the one before would deliver. The worker
// touches only a copy of the document it makes itself; the document is written on its own thread.
class LMV_COMMON_EXPORT DocumentLoader : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)

public:
    explicit DocumentLoader(QObject *parent = nullptr);
    ~DocumentLoader() override;

    bool loading() const { return m_loading; }
    // Why the last request failed, in words for the operator; empty after one that succeeded.
    QString errorString() const { return m_errorString; }

    // Reads the whole document; loaded(document, ok) follows. A file that is damaged or of another
    // class or a newer version leaves the document without valid data (hasValidData false), as a
    // load of it would; one that cannot be read leaves it as it was. False, with the reason, when
    // nothing could be started (no document, or one never stored).
    Q_INVOKABLE bool load(QObject *document);
    // Reads what the documents table shows of the document's row; rowLoaded or rowFailed follows.
    Q_INVOKABLE bool loadRow(QObject *document);
    // Writes the document's results or per-frame data as a CSV or TSV file (`operation`: its export
    // operation, as "exportDataCsv") on a worker: the data file is read into a copy there, printed
    // and written from it, and the copy freed, so neither the window nor the document holds a long
    // examination's data for it. The document itself stays as it is (unread or not; what it
    // holds unsaved is not written). exported(document, ok) follows; errorString says why one
    // failed. False, with the reason, when nothing could be started.
    Q_INVOKABLE bool exportFile(QObject *document, const QString &operation, const QUrl &file);
    Q_INVOKABLE void cancel();
    // Gives back the data of a document read for a while only (an export), as unload() does, the
    // data freed on a worker: a long examination's takes a tenth of a second or more to free.
    Q_INVOKABLE void release(QObject *document);

signals:
    void loadingChanged();
    void errorStringChanged();
    void loaded(QObject *document, bool ok);
    void exported(QObject *document, bool ok);
    void rowLoaded(int documentId, const QString &preview, const QVariant &picture);
    void rowFailed(int documentId, const QString &reason);

private:
    bool start(QObject *object, bool row);
    void setLoading(bool loading);
    void setErrorString(const QString &reason);

    quint64 m_request = 0;
    bool m_loading = false;
    QString m_errorString;
};
