/*
 * Checks the save and folder dialogs in two ways: with a test answer that stands in for the
 * person, and with Qt's real file dialog widget driven from code. The tests share one window as
 * parent, one temporary folder, and the last chosen folder and test answer that FileDialogItem
 * keeps for all dialogs. Each accepted choice can therefore affect where a later dialog starts,
 * while the answer is taken out again after each test. Signal spies tell an accepted dialog from a
 * cancelled one and a changed url from a repeated one.
 */
#include "FileSaveDialog.h"
#include "FolderSelectDialog.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {
QUrl localUrl(const QString &path)
{
    return QUrl::fromLocalFile(path);
}
} // namespace

class TestFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    // Qt Test runs the slots in the order declared here, so this one has to stay ahead of the
    // tests that accept a dialog.
    void startsInHomeThenInTheLastFolder();
    void saveThroughTestAnswer();
    void folderThroughTestAnswer_data();
    void folderThroughTestAnswer();
    void settersNotifyOnChange_data();
    void settersNotifyOnChange();
    void widgetSaveDialog();
    void widgetFolderDialog();
    void detailColumnsFit();
    void closeAndDestroyWhileOpen();
    void screenshotUnderX();

private:
    std::unique_ptr<QQuickWindow> m_window;
    QTemporaryDir m_dir;
};

void TestFileDialogs::initTestCase()
{
    m_window.reset(new QQuickWindow);
    m_window->resize(640, 480);
    // A failure here makes Qt Test skip the test functions, which need the folder for their paths.
    QVERIFY(m_dir.isValid());
}

void TestFileDialogs::cleanup()
{
    // Runs after a failed test too. An answer may refer to local variables of its test, so it must
    // not outlive it, and the widget tests need it gone to get a real dialog.
    FileDialogItem::setTestAnswer({});
}

// A dialog never starts in the program's folder: first in the user's home, then where the last
// choice of any dialog was made (beside a chosen file, inside a chosen folder). Runs first, before
// any other choice of this run.
void TestFileDialogs::startsInHomeThenInTheLastFolder()
{
    // The start folder is asked of the class, not of a dialog: it is shared by both kinds.
    QCOMPARE(FileDialogItem::startFolder(), QDir::homePath());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sub")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("export")));
    // Two different folders keep the two rules apart: the file choice must leave its parent "sub",
    // the folder choice must leave "export" itself and not its parent.
    const QString sub = m_dir.filePath(QStringLiteral("sub"));
    const QString folder = m_dir.filePath(QStringLiteral("export"));

    FileSaveDialog save(m_window->contentItem());
    save.setFilename(QStringLiteral("results.csv"));
    // Has to come before open(), which writes the message. It is also a check: Qt Test fails the
    // test if the announced message does not arrive.
    QTest::ignoreMessage(QtInfoMsg, "FileSaveDialog: showing Qt's widget file dialog");
    save.open();
    QFileDialog *d = save.dialog();
    QVERIFY(d);
    QCOMPARE(d->directory().absolutePath(), QDir::homePath());
    // A bare file name is proposed inside the start folder, so the widget reports it with the home
    // path in front.
    QCOMPARE(d->selectedFiles(), QStringList{QDir(QDir::homePath()).filePath(QStringLiteral("results.csv"))});
    d->selectFile(QDir(sub).filePath(QStringLiteral("chosen.csv")));
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the cast
    // opens the access and QFileDialog's own handling still runs.
    static_cast<QDialog *>(d)->accept();
    QCOMPARE(FileDialogItem::startFolder(), sub);

    FolderSelectDialog select(m_window->contentItem());
    QTest::ignoreMessage(QtInfoMsg, "FolderSelectDialog: showing Qt's widget file dialog");
    select.open();
    d = select.dialog();
    // The folder dialog starts where the save dialog ended, although it is another object of
    // another class.
    QCOMPARE(d->directory().absolutePath(), sub);
    // Moves the widget out of "sub" first, to the parent of the folder that is then selected.
    d->setDirectory(m_dir.path());
    d->selectFile(folder);
    static_cast<QDialog *>(d)->accept();
    QCOMPARE(FileDialogItem::startFolder(), folder);

    // A cancelled dialog changes nothing; a proposed name lands in the last folder.
    save.setFilename(QStringLiteral("next.csv"));
    QTest::ignoreMessage(QtInfoMsg, "FileSaveDialog: showing Qt's widget file dialog");
    save.open();
    d = save.dialog();
    QCOMPARE(d->selectedFiles(), QStringList{QDir(folder).filePath(QStringLiteral("next.csv"))});
    d->reject();
    QCOMPARE(FileDialogItem::startFolder(), folder);
}

void TestFileDialogs::saveThroughTestAnswer()
{
    FileSaveDialog dialog(m_window->contentItem());
    const QString proposed = m_dir.filePath(QStringLiteral("report.csv"));
    const QUrl chosen = localUrl(m_dir.filePath(QStringLiteral("other.csv")));
    dialog.setFilename(proposed);
    QString seenFilename;
    bool answer = true;
    // The lambda holds its variables by reference, so setting answer to false further down turns
    // the same installed answer into a cancel.
    FileDialogItem::setTestAnswer([&](FileDialogItem *d, QList<QUrl> &selection) {
        seenFilename = d->filename();
        selection = {chosen};
        return answer;
    });
    QVERIFY(dialog.valid());
    QSignalSpy accepted(&dialog, &FileDialogItem::accepted);
    QSignalSpy rejected(&dialog, &FileDialogItem::rejected);
    QSignalSpy urlChanged(&dialog, &FileDialogItem::fileUrlChanged);

    dialog.open();
    QCOMPARE(accepted.count(), 0); // the answer comes after open() returned, as a person's would
    // The answer needs the event loop, which QTRY_COMPARE keeps running until the count fits or
    // the time is up.
    QTRY_COMPARE(accepted.count(), 1);
    QCOMPARE(seenFilename, proposed);
    QCOMPARE(dialog.fileUrl(), chosen);
    QCOMPARE(dialog.filename(), proposed); // a selection does not change the proposal
    QCOMPARE(urlChanged.count(), 1);

    dialog.open(); // the same answer again: accepted, but the url did not change
    QTRY_COMPARE(accepted.count(), 2);
    QCOMPARE(urlChanged.count(), 1);

    answer = false; // cancelling: rejected only, the url stays
    dialog.open();
    QTRY_COMPARE(rejected.count(), 1);
    QCOMPARE(accepted.count(), 2);
    QCOMPARE(dialog.fileUrl(), chosen);
}

void TestFileDialogs::folderThroughTestAnswer_data()
{
    QTest::addColumn<QList<QUrl>>("selection");
    QTest::addColumn<QUrl>("fileUrl");

    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/data/a"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/data/b"));
    QTest::newRow("one folder") << QList<QUrl>{a} << a;
    // fileUrl stands for a choice of exactly one folder. With two, the list carries both and the
    // single url stays empty.
    QTest::newRow("two folders") << QList<QUrl>{a, b} << QUrl();
    // Accepting with an empty list is still an accept, so this row expects the accepted signal but
    // neither of the url signals.
    QTest::newRow("nothing chosen") << QList<QUrl>{} << QUrl();
}

void TestFileDialogs::folderThroughTestAnswer()
{
    QFETCH(QList<QUrl>, selection);
    QFETCH(QUrl, fileUrl);

    FolderSelectDialog dialog(m_window->contentItem());
    FileDialogItem::setTestAnswer([selection](FileDialogItem *, QList<QUrl> &urls) {
        urls = selection;
        return true;
    });
    QSignalSpy accepted(&dialog, &FileDialogItem::accepted);
    QSignalSpy urlChanged(&dialog, &FileDialogItem::fileUrlChanged);
    QSignalSpy urlsChanged(&dialog, &FolderSelectDialog::fileUrlsChanged);
    // The second round gives the same selection again: accepted must count up to 2 while the url
    // signals stay where the first round left them.
    for (int round = 1; round <= 2; ++round) {
        dialog.open();
        QTRY_COMPARE(accepted.count(), round);
    }
    QCOMPARE(dialog.fileUrl(), fileUrl);
    QCOMPARE(dialog.fileUrls(), selection);
    // For "two folders" the single url was empty and stays so, giving 0 here, while the list
    // changed once from empty, giving 1 below.
    QCOMPARE(urlChanged.count(), fileUrl.isEmpty() ? 0 : 1);
    QCOMPARE(urlsChanged.count(), selection.isEmpty() ? 0 : 1);
}

void TestFileDialogs::settersNotifyOnChange_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("other");

    // In each row value must differ from the property's initial state and other from value, or the
    // expected counts of 1 and 2 would not come about.
    QTest::newRow("filename") << QByteArray("filename") << QVariant(QStringLiteral("a.csv")) << QVariant(QStringLiteral("b.csv"));
    QTest::newRow("title") << QByteArray("title") << QVariant(QStringLiteral("Export")) << QVariant(QString());
    QTest::newRow("nameFilters") << QByteArray("nameFilters")
                                 << QVariant(QStringList{QStringLiteral("CSV (*.csv)"), QStringLiteral("TSV (*.tsv)")})
                                 << QVariant(QStringList{QStringLiteral("CSV (*.csv)")});
    QTest::newRow("selectMultiple") << QByteArray("selectMultiple") << QVariant(true) << QVariant(false);
    QTest::newRow("selectFolder") << QByteArray("selectFolder") << QVariant(true) << QVariant(false);
}

void TestFileDialogs::settersNotifyOnChange()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(QVariant, other);

    FolderSelectDialog dialog;
    const QMetaProperty p = dialog.metaObject()->property(dialog.metaObject()->indexOfProperty(property));
    // Also catches a misspelt property name: the lookup then gives an invalid property, which has
    // no notify signal.
    QVERIFY(p.hasNotifySignal());
    // The signal is known only at run time, so the text that the SIGNAL() macro would make is put
    // together by hand: the code "2" followed by the signature.
    QSignalSpy spy(&dialog, QByteArray("2" + p.notifySignal().methodSignature()).constData());
    QVERIFY(dialog.setProperty(property, value));
    // Setting the same value again must succeed without a second signal.
    QVERIFY(dialog.setProperty(property, value));
    QCOMPARE(spy.count(), 1);
    QVERIFY(dialog.setProperty(property, other));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(dialog.property(property), other);
}

void TestFileDialogs::widgetSaveDialog()
{
    FileSaveDialog dialog(m_window->contentItem());
    const QString proposed = m_dir.filePath(QStringLiteral("results.csv"));
    dialog.setFilename(proposed);
    dialog.setTitle(QStringLiteral("Export results"));
    dialog.setNameFilters({QStringLiteral("CSV files (*.csv)")});
    QSignalSpy accepted(&dialog, &FileDialogItem::accepted);
    QSignalSpy rejected(&dialog, &FileDialogItem::rejected);
    QVERIFY(dialog.valid());

    // Offscreen the platform has no dialog of its own: the log says the widget dialog is used.
    QTest::ignoreMessage(QtInfoMsg, "FileSaveDialog: showing Qt's widget file dialog");
    dialog.open();
    QFileDialog *d = dialog.dialog();
    // The pointer is there as soon as open() returns, unlike the test answer, which comes later.
    QVERIFY(d);
    QVERIFY(d->isVisible());
    QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(d->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(d->windowTitle(), QStringLiteral("Export results"));
    QCOMPARE(d->nameFilters(), QStringList{QStringLiteral("CSV files (*.csv)")});
    QCOMPARE(d->windowModality(), Qt::WindowModal);
    QVERIFY(d->windowFlags() & Qt::WindowTitleHint);
    // The widget has a window handle only once its native window exists, so this can be asked only
    // after opening. The transient parent ties the dialog to the window it was opened from.
    QCOMPARE(d->windowHandle()->transientParent(), m_window.get());
    QCOMPARE(d->selectedFiles(), QStringList{proposed});

    const QString chosen = m_dir.filePath(QStringLiteral("chosen.csv"));
    d->selectFile(chosen);
    static_cast<QDialog *>(d)->accept();
    // Compared without waiting: the widget's accept() has passed the signal on by the time it
    // returns.
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(rejected.count(), 0);
    QCOMPARE(dialog.fileUrl(), localUrl(chosen));
    QCOMPARE(dialog.filename(), proposed);
    QVERIFY(!d->isVisible());

    // cancelling keeps the url; the options follow the properties at each opening
    dialog.setTitle(QString());
    QTest::ignoreMessage(QtInfoMsg, "FileSaveDialog: showing Qt's widget file dialog");
    dialog.open();
    // The widget is fetched again after each opening, so the test does not depend on the earlier
    // one being used again.
    d = dialog.dialog();
    QVERIFY(d->windowTitle().isEmpty());
    d->reject();
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(dialog.fileUrl(), localUrl(chosen));
}

// In the detail view every column shows its whole header and contents within the list's width:
// the name gives way to size, type and date (whose "Date Modified" was cut at the right edge).
void TestFileDialogs::detailColumnsFit()
{
    // A name this long wants more width than a column can easily get, which puts the other columns
    // under pressure.
    QFile file(m_dir.filePath(QStringLiteral("a results file with a rather long name of its own.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1;2\n");
    file.close();
    FileSaveDialog dialog(m_window->contentItem());
    // The full path makes the dialog open in the temporary folder, so the list has the file above
    // to show.
    dialog.setFilename(m_dir.filePath(QStringLiteral("results.csv")));
    QTest::ignoreMessage(QtInfoMsg, "FileSaveDialog: showing Qt's widget file dialog");
    dialog.open();
    QFileDialog *d = dialog.dialog();
    QVERIFY(d);
    d->setViewMode(QFileDialog::Detail);
    // The list is a private child of QFileDialog and can be reached only by the object name Qt
    // gives it.
    auto *tree = d->findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(tree);
    // Qt's file system model reads the folder in the background, so the rows turn up some time
    // after opening.
    QTRY_VERIFY(tree->model() && tree->model()->rowCount(tree->rootIndex()) > 0);
    QHeaderView *header = tree->header();
    // The column widths may settle after the rows arrive. The last column is waited for, as it is
    // the one at the right edge.
    QTRY_VERIFY(header->sectionSize(header->count() - 1) >= header->sectionSizeHint(header->count() - 1));
    int total = 0;
    for (int i = 0; i < header->count(); ++i) {
        // A hidden column takes no width and has nothing to show, so it counts neither for the sum
        // nor for the checks.
        if (header->isSectionHidden(i))
            continue;
        total += header->sectionSize(i);
        // Column 0 is the name, which may be shortened; it counts for the total width but need not
        // fit its contents.
        if (i > 0) {
            QVERIFY2(header->sectionSize(i) >= header->sectionSizeHint(i), qPrintable(QString::number(i)));
            // sizeHintForColumn() is protected in QTreeView and public in its base class, hence
            // the cast; the tree's own version is still the one called.
            QVERIFY2(header->sectionSize(i) >= static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(i), qPrintable(QString::number(i)));
        }
    }
    // The viewport leaves out the frame and any scroll bar, so this is the width the columns
    // really have.
    QVERIFY2(total <= tree->viewport()->width(), qPrintable(QString("%1 > %2").arg(total).arg(tree->viewport()->width())));
    d->reject();
    // The folder is shared with the other tests, so the file does not stay behind in their
    // listings.
    QVERIFY(file.remove());
}

void TestFileDialogs::widgetFolderDialog()
{
    FolderSelectDialog dialog(m_window->contentItem());
    QVERIFY(!dialog.selectFolder());
    QSignalSpy accepted(&dialog, &FileDialogItem::accepted);
    QSignalSpy urlChanged(&dialog, &FileDialogItem::fileUrlChanged);
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("export")));
    const QString folder = m_dir.filePath(QStringLiteral("export"));

    // The same folder is chosen twice: each round must count as accepted, but the url changes only
    // in the first, which leaves urlChanged at 1.
    for (int round = 1; round <= 2; ++round) {
        // One call covers one message, and each opening writes its own, so it is repeated in the
        // loop.
        QTest::ignoreMessage(QtInfoMsg, "FolderSelectDialog: showing Qt's widget file dialog");
        dialog.open();
        QFileDialog *d = dialog.dialog();
        QVERIFY(d);
        // a folder is asked for even with selectFolder false
        QCOMPARE(d->fileMode(), QFileDialog::Directory);
        QVERIFY(d->testOption(QFileDialog::ShowDirsOnly));
        QCOMPARE(d->acceptMode(), QFileDialog::AcceptOpen);
        d->setDirectory(m_dir.path());
        d->selectFile(folder);
        static_cast<QDialog *>(d)->accept(); // the dialog's own checks of the choice run
        QCOMPARE(accepted.count(), round);
    }
    QCOMPARE(dialog.fileUrl(), localUrl(folder));
    QCOMPARE(dialog.fileUrls(), QList<QUrl>{localUrl(folder)});
    QCOMPARE(urlChanged.count(), 1);
}

void TestFileDialogs::closeAndDestroyWhileOpen()
{
    // Becomes null by itself when the widget is deleted, which is what the last line of the test
    // waits for.
    QPointer<QFileDialog> d;
    {
        // Made with new and held by a plain pointer, because the handler further down deletes it;
        // an owner in this scope would delete it a second time.
        auto *dialog = new FileSaveDialog(m_window->contentItem());
        QSignalSpy accepted(dialog, &FileDialogItem::accepted);
        QSignalSpy rejected(dialog, &FileDialogItem::rejected);
        QTest::ignoreMessage(QtInfoMsg, "FileSaveDialog: showing Qt's widget file dialog");
        dialog->open();
        d = dialog->dialog();
        dialog->close();
        QVERIFY(!d->isVisible());
        // close() from code is neither a choice nor a cancel, so both counts stay at 0.
        QCOMPARE(accepted.count() + rejected.count(), 0);

        // the screen goes away from a handler of the dialog's own signal
        QTest::ignoreMessage(QtInfoMsg, "FileSaveDialog: showing Qt's widget file dialog");
        dialog->open();
        // Connected only for the second opening. The handler runs directly inside the emit, so the
        // dialog object is gone while its own signal is still being delivered, and the code after
        // the emit must not touch it.
        connect(dialog, &FileDialogItem::rejected, dialog, [dialog] { delete dialog; });
        d = dialog->dialog();
        // After this call dialog points to a deleted object; only d may still be used.
        d->reject();
    }
    // The widget is still inside reject() when its owner goes, so its deletion may come later from
    // the event loop; the wait leaves time for that.
    QTRY_VERIFY(d.isNull());
}

// Not a check: under a real X display (scripts/show_file_dialogs.sh, xvfb-run) it opens both
// dialogs over a window and saves screen pictures into LMV_DIALOG_SHOT_DIR.
void TestFileDialogs::screenshotUnderX()
{
    const QString out = qEnvironmentVariable("LMV_DIALOG_SHOT_DIR");
    // Both conditions are needed: the variable names the target folder, and a platform other than
    // xcb has no X screen to take the pictures from.
    if (out.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("pictures only under a real X display with LMV_DIALOG_SHOT_DIR set");
    m_window->setColor(QColor(0x20, 0x30, 0x40));
    m_window->setTitle(QStringLiteral("Lumevia 4"));
    m_window->setGeometry(0, 0, 1024, 768);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    FileSaveDialog save(m_window->contentItem());
    save.setTitle(QStringLiteral("Export results"));
    save.setFilename(m_dir.filePath(QStringLiteral("results.csv")));
    save.setNameFilters({QStringLiteral("CSV files (*.csv)"), QStringLiteral("TSV files (*.tsv)")});
    FolderSelectDialog folder(m_window->contentItem());
    folder.setTitle(QStringLiteral("Select the export folder"));
    folder.setFilename(m_dir.path());

    // Pointers to the common base class let one loop open both kinds of dialog.
    const struct {
        FileDialogItem *dialog;
        const char *file;
    } shots[] = {{&save, "file_save_dialog.png"}, {&folder, "folder_select_dialog.png"}};
    for (const auto &shot : shots) {
        shot.dialog->open();
        QFileDialog *d = shot.dialog->dialog();
        QVERIFY(d);
        // A fixed place inside the 1024 x 768 window, so that the pictures show the dialog with
        // its parent behind it.
        d->move(112, 134);
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // Exposed means only that the window is on the screen; the pause gives its contents time
        // to load and be painted.
        QTest::qWait(800);
        // Window 0 stands for the whole screen, so the parent window gets into the picture too.
        const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QVERIFY(picture.save(QDir(out).filePath(QLatin1String(shot.file))));
        // Closed before the next round, so that the second picture does not show the first dialog
        // as well.
        shot.dialog->close();
    }
}

QTEST_MAIN(TestFileDialogs)
#include "tst_items_dialogs.moc"
