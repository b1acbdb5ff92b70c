#pragma once

#include <QObject>
#include <QString>

class QQmlContext;

// Small services of the shell's screens ("shellSupport" in QML): which screens the program holds,
// and the texts about the default administrator, whose password is shown or pre-filled only in
// builds that ask for it (AUTO_ADMIN_PASSWORD).
class ShellSupport : public QObject
{
    Q_OBJECT

public:
    explicit ShellSupport(QObject *parent = nullptr);

    // Registers the shell's QML types ("LMVShell" 1.0) and sets "shellSupport" on the context.
    static void registerShell(QQmlContext *context);

    // Whether a screen file exists among the program's resources ("qrc:/..." or ":/...").
    Q_INVOKABLE bool resourceExists(const QString &url) const;
    // The default administrator's password under AUTO_ADMIN_PASSWORD, else empty.
    Q_INVOKABLE QString prefilledPassword() const;
    // The first-login notice.
    Q_INVOKABLE QString firstLoginText() const;
    // User name of the operator the archive's creation made (row 1).
    Q_INVOKABLE QString defaultAdministratorName() const;
    // Gives back what a screen left behind once it is gone: the script engine's garbage, the
    // players' idle frame buffers and the heap's free pages
    // (after a ten-minute FMD examination about 100 MB stay with the allocator otherwise). Called
    // after a screen change.
    Q_INVOKABLE void releaseMemory();

    // The heap's policy for a program whose threads come and go (the players' decoders, the
    // conversion's decoder and encoder, the workers): every thread allocates from the one main
    // arena. glibc otherwise gives threads arenas of their own (up to 8 a core), and an arena a
    // thread leaves keeps its free top, up to twice the largest block freed so far (to 64 MB), for
    // good: releaseMemory's malloc_trim gives back the main arena's free pages and top but no
    // arena's top (after a 10-minute FMD examination 20-33 MB stayed there). Blocks are still
    // mapped on their own from the size glibc chooses, so that large temporary blocks (a drawn
    // frame, a plaque's work) are not mapped and faulted in again each time. Called once at start,
    // before the program's threads; nothing where the allocator is not glibc's.
    static void limitHeldMemory();
};
