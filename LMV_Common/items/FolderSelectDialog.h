#pragma once

#include "FileDialogItem.h"

// Asks for an existing folder (whatever selectFolder and selectMultiple hold, which are kept for
// the screens); fileUrl is the folder when exactly one was chosen, fileUrls all of them.
class LMV_COMMON_EXPORT FolderSelectDialog : public FileDialogItem
{
    Q_OBJECT
    Q_PROPERTY(QList<QUrl> fileUrls READ fileUrls NOTIFY fileUrlsChanged)
    Q_PROPERTY(bool selectMultiple READ selectMultiple WRITE setSelectMultiple NOTIFY selectMultipleChanged)
    Q_PROPERTY(bool selectFolder READ selectFolder WRITE setSelectFolder NOTIFY selectFolderChanged)

public:
    explicit FolderSelectDialog(QQuickItem *parent = nullptr);

    QList<QUrl> fileUrls() const { return m_fileUrls; }
    bool selectMultiple() const { return m_selectMultiple; }
    void setSelectMultiple(bool on);
    bool selectFolder() const { return m_selectFolder; }
    void setSelectFolder(bool on);

signals:
    void fileUrlsChanged();
    void selectMultipleChanged();
    void selectFolderChanged();

protected:
    void configure(QFileDialog *dialog) const override;
    void applySelection(const QList<QUrl> &urls) override;
    const char *kind() const override { return "FolderSelectDialog"; }
    bool choosesFolders() const override { return true; }

private:
    QList<QUrl> m_fileUrls;
    bool m_selectMultiple = false;
    bool m_selectFolder = false;
};
