#pragma once

#include "lmvglobal.h"

#include <QObject>

class QCoreApplication;
class QFileDialog;

// Qt's widget file dialog as the program shows it (the platform has no dialog of its own here):
// never larger than the screen it opens on, although a long list of name filters widens the filter
// box to its longest entry, and centred on its window; and the file-name completer's list goes
// with the dialog (a list left on the screen takes the next click).
class LMV_COMMON_EXPORT FileDialogFit : public QObject
{
    Q_OBJECT

public:
    // Every file dialog the application shows from now on, whoever makes it.
    static void installOn(QCoreApplication *app);

    static void fitToScreen(QFileDialog *dialog);
    static void hidePopups(QFileDialog *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
