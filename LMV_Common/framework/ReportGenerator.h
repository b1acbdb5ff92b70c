#pragma once

#include "lmvglobal.h"

#include <QDir>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QDomDocument;
class QImage;
class ReportPageWriter;
class ReportWriterProcess;

// Makes PDF reports from XHTML templates: "value" elements with a "keyForValue" attribute are
// replaced by the text of that value (with the optional "prefix" and "suffix"), the style sheet
// and images are copied into the work folder, and the page writer lays the page out and prints it
// to an A4 PDF: the report writer, a helper program that runs the web engine (ReportWriterProcess).
// With the build flag "ENABLE_PDF_REPORT_PREVIEW" the page is shown first, in this program's own
// web engine (a library loaded with the first such report), and printed when the user presses
// "Save".
//
// One report at a time, on the GUI thread; `completed` ends each one, and lastError() says why one
// failed. The PDF is written whole or not at all: a failed write leaves no part of a file and
// keeps a report already in its place. The work folder holds patient data: it is removed whichever
// way the report ends.
//
// The pictures of a report may be written as PNG on a worker (encoding a large graph holds the
// GUI thread for tens of milliseconds): deferImages() before the report is filled, saveImage() for
// each picture, and generate() lays the page out once every picture is on disk.
class LMV_COMMON_EXPORT ReportGenerator : public QObject
{
    Q_OBJECT
    // Why no PDF report can be written on this computer (the writer's library could not be
    // loaded); empty while no report has failed for that reason.
    Q_PROPERTY(QString unavailableReason READ unavailableReason NOTIFY unavailableReasonChanged)
    // True once the web engine that lays the pages out has started (prepare(), or a report); false
    // again when its helper has ended.
    Q_PROPERTY(bool writerReady READ writerReady NOTIFY writerReadyChanged)

public:
    static ReportGenerator *instance();

    QString unavailableReason() const { return m_unavailableReason; }
    bool writerReady() const { return m_writerReady; }
    // Starts the report writer and its web engine now, a report having been asked for (the start
    // takes 0.3-2 s: it goes on while the report's documents are read and its page is filled).
    // Nothing starts before a report is asked for: a session that writes none holds no web
    // engine. The helper program starts on its own, only its launch is on this thread; calls
    // while it runs do nothing. A writer that cannot be started is left for the report to say why.
    Q_INVOKABLE void prepare();
    // Why the last report that completed was not written, in words for the operator (a folder
    // that is read-only or gone, a template that cannot be read); empty when it was written.
    Q_INVOKABLE QString lastError() const { return m_lastError; }
    // The writer's library to load instead of the one beside this library; while one is given,
    // every report is laid out by it in this process.
    static void setWriterLibraryForTesting(const QString &file);
    // The report writer program to run instead of the one beside this library.
    static void setWriterProgramForTesting(const QString &file);
    // How long the report writer may take for a page before it is taken for hung and stopped.
    void setWriterTimeoutForTesting(int ms);
    // The report writer's process id; 0 when none runs.
    qint64 writerProcessId() const;

    void generate(QString outputFile, QString templateFile, QString styleFile, QString imagesDir, QDir &workDir,
                  const QVariantMap &values);

    // From now to the next generate() (or discardImages()), pictures given to saveImage() are
    // written on a worker; generate() waits for them before the page is laid out.
    void deferImages();
    // Waits for the pictures being written and stops deferring: the report failed before
    // generate() and its work folder is about to be removed.
    void discardImages();
    // Writes `image` as a PNG file: on a worker while deferring, else at once. False when the
    // picture is null or, written at once, could not be written. A deferred picture that cannot
    // be written fails the report with `failure`; with no `failure` the report goes on without it.
    static bool saveImage(const QImage &image, const QString &file, const QString &failure = QString());
    // The program ends: the pictures still being written are waited for.
    static void stopImageWriters();

    static bool loadXmlTemplate(QString templateFile, QDomDocument &document);
    // Replaces the placeholders whose key is in `values`; false on an empty document or a failed
    // replacement. Other placeholders stay as they are.
    static bool fillTemplate(QDomDocument &document, const QVariantMap &values);
    // A new work folder in the temporary folder, readable by its owner only; not removed
    // automatically (the generator removes it when the report ends).
    static QDir makeWorkDir();

signals:
    void completed(bool result);
    void unavailableReasonChanged();
    void writerReadyChanged();

private:
    ReportGenerator();
    ~ReportGenerator() override;

    void setWriterReady(bool ready);

    // The writer of the next page (the preview and a library given for testing are this
    // process's own); null when it cannot be had (the reason is kept).
    ReportPageWriter *writer(bool preview);
    ReportPageWriter *libraryWriter();
    ReportWriterProcess *writerProcess();
    void setUnavailableReason(const QString &reason);
    void printed(const QByteArray &pdf, const QString &reason);
    // Ends the report after generate() has returned, as a printed one ends.
    void failLater(const QString &reason);
    void finish(bool result, const QString &reason);
    void removeWorkDir();
    // A deferred picture has been written (ok) or not, in the report `report`.
    void imageWritten(quint64 report, bool ok, const QString &failure);
    // Lays out the page once the pictures are written.
    void writePage();

    QString m_outputFile;
    QDir m_workDir;
    // The library's writer (loaded with the first preview) and the helper's.
    ReportPageWriter *m_writer = nullptr;
    ReportWriterProcess *m_process = nullptr;
    ReportPageWriter *m_current = nullptr;
    bool m_preview = false;
    QString m_unavailableReason;
    bool m_writerReady = false;
    // The program's end: no writer starts after it.
    bool m_ended = false;
    QString m_lastError;
    bool m_busy = false;
    // The deferred pictures: counted per report so that a late one of an ended report is not
    // taken for one of the next.
    bool m_deferring = false;
    quint64 m_imagesReport = 0;
    int m_imagesPending = 0;
    QString m_imageFailure;
    // The page waiting for the pictures (empty when none waits).
    QByteArray m_page;
    QUrl m_base;
};
