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

// The text of each page of a PDF, in order (pdfinfo and pdftotext).
inline QStringList pageTexts(const QString &pdf)
{
    QStringList pages;
    const QStringList info = run(tool(QStringLiteral("pdfinfo")), {pdf}).split(QLatin1Char('\n'));
    int count = 0;
    for (const QString &line : info)
        if (line.startsWith(QLatin1String("Pages:")))
            count = line.mid(6).trimmed().toInt();
    for (int p = 1; p <= count; ++p)
        pages << run(tool(QStringLiteral("pdftotext")),
                     {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"), QString::number(p),
                      QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    return pages;
}

// The page (from 1) of each image of the given pixel width in a PDF, in order (pdfimages -list).
inline QList<int> imagePages(const QString &pdf, int width)
{
    QList<int> pages;
    const QStringList lines = run(tool(QStringLiteral("pdfimages")), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        // page num type width height ...; the two header lines do not start with a number.
        bool ok = false;
        const int page = f.value(0).toInt(&ok);
        if (ok && f.size() > 4 && f.at(3).toInt() == width)
            pages << page;
    }
    return pages;
}

// The pages (from 1) whose text holds the given text.
inline QList<int> pagesWith(const QStringList &pages, const QString &text)
{
    QList<int> found;
    for (int i = 0; i < pages.size(); ++i)
        if (pages.at(i).contains(text))
            found << i + 1;
    return found;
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
