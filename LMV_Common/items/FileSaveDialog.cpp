/*
 * Puts the shared dialog in save mode, where a not yet existing name may be chosen, and keeps the
 * first url.
 */
#include "FileSaveDialog.h"

#include <QFileDialog>

FileSaveDialog::FileSaveDialog(QQuickItem *parent) : FileDialogItem(parent)
{
}

void FileSaveDialog::configure(QFileDialog *dialog) const
{
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
}

void FileSaveDialog::applySelection(const QList<QUrl> &urls)
{
    setFileUrl(urls.first());
}
