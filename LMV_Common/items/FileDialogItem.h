#pragma once

#include "lmvglobal.h"

#include <QFileDialog>
#include <QList>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QStringList>
#include <QUrl>

#include <functional>

// Common part of the invisible QML file dialogs (FileSaveDialog, FolderSelectDialog). open()
// shows the platform's own dialog through Qt when the platform has one, otherwise Qt's widget
// dialog, modal to the parent item's window; accepted() or rejected() follows every open(), also
// when no dialog can be shown at all. Tests answer without a person through setTestAnswer().
class LMV_COMMON_EXPORT FileDialogItem : public QQuickItem
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    Q_PROPERTY(QUrl fileUrl READ fileUrl NOTIFY fileUrlChanged)
    Q_PROPERTY(QString filename READ filename WRITE setFilename NOTIFY filenameChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)

public:
    // Called at open() in place of a dialog: returns true to accept with the urls it fills in,
    // false to cancel. The answer arrives after open() has returned, as a person's would.
    using TestAnswer = std::function<bool(FileDialogItem *dialog, QList<QUrl> &selection)>;
    static void setTestAnswer(const TestAnswer &answer);

    explicit FileDialogItem(QQuickItem *parent = nullptr);
    ~FileDialogItem() override;

    // A dialog can be shown (a widget application, or a test answer is set).
    bool valid() const;
    QUrl fileUrl() const { return m_fileUrl; }
    QString filename() const { return m_filename; }
    void setFilename(const QString &filename);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QStringList nameFilters() const { return m_nameFilters; }
    void setNameFilters(const QStringList &filters);

    Q_INVOKABLE void open();
    Q_INVOKABLE void close();

    // The dialog of the current opening, while one is shown (for tests and screenshots).
    QFileDialog *dialog() const { return m_dialog.data(); }

    // Where every dialog starts: the folder of the last choice made in this run (for a folder
    // dialog, the chosen folder), else the user's home; a proposed name without a folder lies there.
    static QString startFolder();

signals:
    void validChanged();
    void fileUrlChanged();
    void filenameChanged();
    void titleChanged();
    void nameFiltersChanged();
    void accepted();
    void rejected();

protected slots:
    virtual void accept();
    virtual void reject();

protected:
    // Modes of the dialog (file or folder, save or open).
    virtual void configure(QFileDialog *dialog) const = 0;
    // Takes the chosen urls (never an empty list).
    virtual void applySelection(const QList<QUrl> &urls) = 0;
    // The class name in log lines.
    virtual const char *kind() const = 0;
    // The choice is a folder (the next dialog starts in it), not a file (the next starts beside it).
    virtual bool choosesFolders() const { return false; }
    void setFileUrl(const QUrl &url);

private:
    void hideDialog();

    QPointer<QFileDialog> m_dialog;
    Qt::WindowModality m_modality = Qt::WindowModal;
    QUrl m_fileUrl;
    QString m_filename;
    QString m_title;
    QStringList m_nameFilters;
    QList<QUrl> m_testSelection;
    bool m_testAnswered = false;
};
