#pragma once

// For the tests that print reports with the web engine: poppler's command-line tools (pdftotext,
// pdfinfo, pdftoppm) and the report preview window.

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QWebEngineView>

namespace reportpdf {

// The tool's path; empty when it is not installed.
inline QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// What the program printed on its standard output (it is given 30 s).
inline QString run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The report preview window opened last; null when there is none.
inline QWebEngineView *shownPreview()
{
    QWebEngineView *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *v = qobject_cast<QWebEngineView *>(w))
            shown = v;
    }
    return shown;
}

} // namespace reportpdf
