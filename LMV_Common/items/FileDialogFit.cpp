#include "FileDialogFit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QTreeView>
#include <QWindow>

namespace {
// Characters a filter or folder box keeps room for; longer entries show cut in the box and whole
// in its list.
constexpr int kComboContentsLength = 28;
// Share of the screen's free area the dialog may take, leaving room for the window frame.
constexpr int kScreenPercent = 90;

QScreen *screenOf(QFileDialog *dialog)
{
    QWindow *handle = dialog->windowHandle();
    if (handle && handle->transientParent() && handle->transientParent()->screen())
        return handle->transientParent()->screen();
    if (dialog->screen())
        return dialog->screen();
    return QGuiApplication::primaryScreen();
}
} // namespace

void FileDialogFit::installOn(QCoreApplication *app)
{
    if (!app)
        return;
    app->installEventFilter(new FileDialogFit(app));
}

void FileDialogFit::fitToScreen(QFileDialog *dialog)
{
    if (!dialog)
        return;
    const QList<QComboBox *> boxes = dialog->findChildren<QComboBox *>();
    for (QComboBox *box : boxes) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(kComboContentsLength);
        // The box keeps the least width it first worked out (the longest entry) as its own:
        // an explicit one takes its place.
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('X')) * kComboContentsLength);
    }
    // The detail list's columns fit its width: the name takes what size, type and date leave,
    // and these keep their whole header and contents ("Date Modified" ran out at the right).
    if (auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = tree->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int i = 1; i < header->count(); ++i)
            header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    }
    // The layouts keep the sizes they last read: read them again.
    const QList<QLayout *> layouts = dialog->findChildren<QLayout *>();
    for (QLayout *layout : layouts)
        layout->invalidate();
    if (QLayout *layout = dialog->layout())
        layout->activate();
    QScreen *screen = screenOf(dialog);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize room(area.width() * kScreenPercent / 100, area.height() * kScreenPercent / 100);
    const QSize wanted = dialog->testAttribute(Qt::WA_Resized) ? dialog->size() : dialog->sizeHint();
    const QSize size = wanted.expandedTo(dialog->minimumSizeHint()).boundedTo(room);
    dialog->resize(size);

    QWindow *handle = dialog->windowHandle();
    QWindow *parent = handle ? handle->transientParent() : nullptr;
    const QPoint centre = parent ? parent->frameGeometry().center() : area.center();
    QRect placed(QPoint(), size);
    placed.moveCenter(centre);
    placed.moveLeft(qBound(area.left(), placed.left(), area.right() - size.width() + 1));
    placed.moveTop(qBound(area.top(), placed.top(), area.bottom() - size.height() + 1));
    dialog->move(placed.topLeft());
}

void FileDialogFit::hidePopups(QFileDialog *dialog)
{
    if (!dialog)
        return;
    const QList<QCompleter *> completers = dialog->findChildren<QCompleter *>();
    for (QCompleter *completer : completers) {
        if (completer->popup() && completer->popup()->isVisible())
            completer->popup()->hide();
    }
}

bool FileDialogFit::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide) {
        if (auto *dialog = qobject_cast<QFileDialog *>(watched)) {
            if (type == QEvent::Show)
                fitToScreen(dialog);
            else
                hidePopups(dialog);
        }
    }
    return QObject::eventFilter(watched, event);
}
