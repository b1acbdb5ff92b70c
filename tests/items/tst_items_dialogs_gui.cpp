// The file dialogs in a program without widgets: no dialog can be shown, and open() must still be
// answered (a cancel), never silently ignored.
#include "FileSaveDialog.h"
#include "FolderSelectDialog.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

class TestDialogsWithoutWidgets : public QObject
{
    Q_OBJECT

private slots:
    void openIsAnsweredByACancel_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("save") << false;
        QTest::newRow("folder") << true;
    }

    void openIsAnsweredByACancel()
    {
        QFETCH(bool, folder);
        std::unique_ptr<FileDialogItem> dialog;
        if (folder)
            dialog.reset(new FolderSelectDialog);
        else
            dialog.reset(new FileSaveDialog);
        QVERIFY(!dialog->valid());
        QSignalSpy accepted(dialog.get(), &FileDialogItem::accepted);
        QSignalSpy rejected(dialog.get(), &FileDialogItem::rejected);
        // Registered before open(): Qt Test swallows the matching warning, and fails the row if
        // the warning never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("no file dialog can be shown without a widget application"));
        dialog->open();
        // The cancel must not arrive inside open() itself: no signal yet here, then QTRY_COMPARE
        // runs the event loop until one has come.
        QCOMPARE(rejected.count(), 0);
        QTRY_COMPARE(rejected.count(), 1);
        QCOMPARE(accepted.count(), 0);
        QVERIFY(!dialog->dialog());
    }
};

int main(int argc, char **argv)
{
    // A QGuiApplication built by hand gives the setting without widgets; QTEST_MAIN would create a
    // QApplication where the widgets module is linked in.
    QGuiApplication app(argc, argv);
    TestDialogsWithoutWidgets test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_items_dialogs_gui.moc"
