#pragma once

#include <QStringList>

// The window while a document is saved on a worker: its longest turn while another program holds
// the archive (its write lock, or a read of its own) and on a disk that takes 50 ms a sync. Prints
// its figures and returns the targets it missed.
QStringList benchSaves(int creator);

// Child sides, started by benchSaves with these arguments: another program holding the archive
// ("--hold-archive write|read <ms> <database>"), and the slow disk's figure, measured in a process
// of its own under the sync shim ("--saves-slow-sync").
int holdArchive(const QStringList &arguments);
QStringList benchSlowSyncSave(int creator);
