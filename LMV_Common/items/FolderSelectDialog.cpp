/*
 * Sets the shared dialog up to pick an existing folder and publishes the choice both as a list and
 * as a single url.
 */
#include "FolderSelectDialog.h"

#include <QFileDialog>

FolderSelectDialog::FolderSelectDialog(QQuickItem *parent) : FileDialogItem(parent)
{
}

void FolderSelectDialog::setSelectMultiple(bool on)
{
    if (on == m_selectMultiple)
        return;
    m_selectMultiple = on;
    emit selectMultipleChanged();
}

void FolderSelectDialog::setSelectFolder(bool on)
{
    if (on == m_selectFolder)
        return;
    m_selectFolder = on;
    emit selectFolderChanged();
}

void FolderSelectDialog::configure(QFileDialog *dialog) const
{
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
}

void FolderSelectDialog::applySelection(const QList<QUrl> &urls)
{
    // Two urls give an empty fileUrl, one gives that folder. m_fileUrls still holds the previous
    // choice during this call.
    setFileUrl(urls.size() == 1 ? urls.first() : QUrl());
    if (urls != m_fileUrls) {
        m_fileUrls = urls;
        emit fileUrlsChanged();
    }
}
