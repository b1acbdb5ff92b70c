/*
 * Wraps a file dialog as a Qt Quick item: open() builds and shows a QFileDialog, and its outcome
 * returns through accept() or reject(), which hide it and emit the item's signals. configure(),
 * choosesFolders(), applySelection() and kind() are the points where kinds of dialog can differ. A
 * test answer, shared by all items, can replace the dialog and takes the same accept() and
 * reject() path.
 */
#include "FileDialogItem.h"

#include "FileDialogFit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QQuickWindow>
#include <QTimer>
#include <QWindow>
#include <QtDebug>

namespace {
FileDialogItem::TestAnswer &testAnswer()
{
    static FileDialogItem::TestAnswer answer;
    return answer;
}

// The folder of the last choice of any dialog in this run (GUI thread only).
QString &lastFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString FileDialogItem::startFolder()
{
    // Checked on each call, as the folder may have gone since it was chosen.
    const QString &last = lastFolder();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

void FileDialogItem::setTestAnswer(const TestAnswer &answer)
{
    testAnswer() = answer;
}

FileDialogItem::FileDialogItem(QQuickItem *parent) : QQuickItem(parent)
{
}

FileDialogItem::~FileDialogItem()
{
    // Later: the item may be destroyed from a handler of the dialog's own signal.
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
    }
}

bool FileDialogItem::valid() const
{
    // Widgets need a QApplication; a QGuiApplication alone cannot show them.
    return testAnswer() || qobject_cast<QApplication *>(QCoreApplication::instance());
}

void FileDialogItem::setFilename(const QString &filename)
{
    // An equal value sends no signal, which keeps two-way bindings from looping.
    if (filename == m_filename)
        return;
    m_filename = filename;
    emit filenameChanged();
}

void FileDialogItem::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

void FileDialogItem::setNameFilters(const QStringList &filters)
{
    if (filters == m_nameFilters)
        return;
    m_nameFilters = filters;
    emit nameFiltersChanged();
}

void FileDialogItem::setFileUrl(const QUrl &url)
{
    if (url == m_fileUrl)
        return;
    m_fileUrl = url;
    emit fileUrlChanged();
}

void FileDialogItem::open()
{
    if (m_dialog && m_dialog->isVisible())
        return; // already asking

    if (const TestAnswer answer = testAnswer()) {
        // Answered from the event loop, so open() returns before any signal is sent. Passing the
        // item as context cancels the call if it is destroyed first.
        QTimer::singleShot(0, this, [this, answer] {
            QList<QUrl> selection;
            const bool ok = answer(this, selection);
            m_testSelection = selection;
            m_testAnswered = true;
            if (ok)
                accept();
            else
                reject();
            m_testAnswered = false;
        });
        return;
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Never a dialog that silently does nothing: the caller hears a cancel.
        qWarning("%s: no file dialog can be shown without a widget application; reported as cancelled",
                 kind());
        QTimer::singleShot(0, this, &FileDialogItem::reject);
        return;
    }

    // The old dialog is hidden by now; each opening gets a fresh one with the current properties.
    if (m_dialog)
        m_dialog->deleteLater();
    QWindow *parentWindow = parentItem() ? parentItem()->window() : window();
    auto *dialog = new QFileDialog;
    configure(dialog);
    dialog->setWindowTitle(m_title);
    if (!m_nameFilters.isEmpty())
        dialog->setNameFilters(m_nameFilters);
    qDebug() << "Initial filename:" << m_filename;
    // Never the program's own folder (the working folder a bare name would fall in).
    const QString start = startFolder();
    dialog->setDirectory(start);
    // A bare name is placed in the start folder: report.txt with /home/a becomes
    // /home/a/report.txt.
    if (!m_filename.isEmpty())
        dialog->selectUrl(QUrl::fromLocalFile(QFileInfo(m_filename).isAbsolute() ? m_filename
                                                                                  : QDir(start).filePath(m_filename)));
    Qt::WindowFlags flags = Qt::Dialog;
    if (!m_title.isEmpty())
        flags |= Qt::WindowTitleHint;
    // Set before winId(), since changing flags later can recreate the window and drop its
    // transient parent.
    dialog->setWindowFlags(flags);
    dialog->setWindowModality(m_modality);
    if (parentWindow) {
        dialog->winId(); // the window handle carries the parent to both kinds of dialog
        dialog->windowHandle()->setTransientParent(parentWindow);
    }
    connect(dialog, &QDialog::accepted, this, &FileDialogItem::accept);
    connect(dialog, &QDialog::rejected, this, &FileDialogItem::reject);
    m_dialog = dialog;
    // Needs the transient parent set above, from which it takes the screen and the centre.
    FileDialogFit::fitToScreen(dialog);
    dialog->show();
    // A native dialog leaves the widget itself off the screen.
    const bool native = dialog->testAttribute(Qt::WA_DontShowOnScreen);
    qInfo("%s: showing %s", kind(), native ? "the platform's own file dialog" : "Qt's widget file dialog");
}

void FileDialogItem::hideDialog()
{
    if (m_dialog) {
        FileDialogFit::hidePopups(m_dialog);
        m_dialog->hide();
    }
}

void FileDialogItem::close()
{
    hideDialog();
}

void FileDialogItem::accept()
{
    // Read before hiding, and applied before accepted() is emitted, so handlers see the new
    // choice. An empty selection is not applied but is still reported as accepted.
    const QList<QUrl> urls = m_testAnswered ? m_testSelection
                                            : (m_dialog ? m_dialog->selectedUrls() : QList<QUrl>());
    hideDialog();
    if (!urls.isEmpty()) {
        if (urls.first().isLocalFile()) {
            const QFileInfo chosen(urls.first().toLocalFile());
            // A chosen folder is remembered itself, a chosen file by the folder that holds it.
            lastFolder() = choosesFolders() ? chosen.absoluteFilePath() : chosen.absolutePath();
        }
        applySelection(urls);
    }
    emit accepted();
}

// The earlier selection and the remembered folder stay as they were.
void FileDialogItem::reject()
{
    hideDialog();
    emit rejected();
}
