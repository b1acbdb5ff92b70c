# Reads the output of a thread-sanitizer test run (ctest prints the output of every failed try) and
# prints the reports in which the project's own code makes one of the accesses: a frame of an access
# stack (or of a lock taken in a lock-order report) is in one of the project's programs or libraries
# (named in modules, separated by spaces), or, in a build with debugging information, in a file of
# the source folder given as root (with its slash). The project's code makes the access when it
# holds the memory through an out-of-line Qt function too (a QString of the project's appended to on
# a worker: QString::append, then the project's function below it). Qt is not built for the
# detector: its own functions show only as the caller of an intercepted call (memcpy, malloc, free),
# above the project's frames that led there. Frames are read from the top of the stack down to the
# first one through which Qt delivers events, emits signals or starts threads and tasks (its
# templates, built into the project's modules, do show): the project's frames below it only started
# what Qt did on its own. Frames in inlined system headers or in the sanitizer's run-time are passed
# over.
# Reports whose accesses lie in Qt, FFmpeg or the web engine themselves (their hand-overs the
# detector cannot see) are not printed; where the threads were made or the memory allocated does not
# count. Nor are reports whose earlier access is Qt allocating the block (an event, a queued call's
# arguments, an event list), or whose accesses both lie in Qt's unnamed code, or that free Qt's
# shared data in its own destructor against a read inside Qt, whatever the project's code that led
# there or reads it on the other side. The build names its files relative to the build folder (ccache's base folder), so a
# relative place is taken from there: "../LMV_Common/x.cpp" is the project's, "../sysdeps/..." (the C
# library's) is no file.
#   awk -v root=/path/to/source/ -v build=/path/to/source/build-tsan -v modules="libX.so tst_y" \
#       -f tsan_project_races.awk log
# The path of a place (file:line[:column]) made absolute and without "." and ".." parts.
function fileOf(place,    path, n, parts, out, i, k) {
    path = place
    sub(/(:[0-9]+)+$/, "", path)
    if (path !~ /^\//)
        path = build "/" path
    n = split(path, parts, "/")
    k = 0
    for (i = 1; i <= n; ++i) {
        if (parts[i] == "" || parts[i] == ".")
            continue
        if (parts[i] == "..") {
            if (k > 0)
                --k
            continue
        }
        out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; ++i)
        path = path "/" out[i]
    return path
}
function isFile(path,    line, r) {
    r = (getline line < path)
    close(path)
    return r >= 0
}
BEGIN {
    # Where Qt delivers an event, emits a signal, runs an event loop, starts a thread or runs a task.
    dispatch = "^(QCoreApplication|QCoreApplicationPrivate|QGuiApplication|QGuiApplicationPrivate|QApplication|" \
        "QApplicationPrivate|QEventLoop|QEventDispatcher[A-Za-z]*|QThreadPrivate|QThreadPoolThread|QThreadPool|" \
        "QRunnable|QtConcurrent|QMetaCallEvent|QQuickWindow|QSGRenderThread|QSGThreadedRenderLoop)::|" \
        "^QObject::event\\(|^QMetaObject::activate|^doActivate|^QtPrivate::Q[A-Za-z]*SlotObject|^start_thread"
    n = split(modules, names, " ")
    for (i = 1; i <= n; ++i)
        projectModule[names[i]] = 1
}
/WARNING: ThreadSanitizer:/ { inReport = 1; report = ""; ours = 0; oursFreeing = 0; atomic = 0; counted = 0; qtMade = 0; stacks = 0; hidden = 0; inQt = 0; qtFrees = 0 }
!inReport { next }
{ report = report $0 "\n" }
/^  [^ ]/ {
    # The heading of a stack: an access, a previous access, a lock, or where something was made.
    # An atomic access is synchronised on its own side: when the project's code makes it, the report
    # is Qt's implicit sharing (a QString's or QPointer's reference count dropped on a worker, the
    # last one and the free inside Qt, whose atomics the detector cannot see). A free (frame #0)
    # against an atomic access is the same sharing seen from the other side (see the summary).
    counted = $0 !~ /Location is|created at:|created by|As if synchronized|allocated by/ && $0 !~ / [Aa]tomic /
    if ($0 ~ / [Aa]tomic (read|write)/)
        atomic = 1
    decided = 0
    freeing = 0
    previous = $0 ~ /^  Previous /
    allocating = 0
    top = counted
    next
}
/^    #[0-9]+ / {
    if (!counted || decided)
        next
    # "#N function(args) file:line (module+0xoffset)": the place is the field before the module, the
    # function the fields between the frame's number and its place.
    place = $(NF - 1)
    module = $NF
    called = ""
    for (i = 2; i < NF - 1; ++i)
        called = called (i > 2 ? " " : "") $i
    if (place ~ /^\/usr\/include\// || place ~ /libsanitizer/ || module ~ /^\(libtsan/) {
        if ($1 == "#0" && called ~ /^(free|cfree|realloc|operator delete)/)
            freeing = 1
        if ($1 == "#0" && previous && called ~ /^(malloc|calloc|realloc|operator new|posix_memalign|aligned_alloc|memalign|valloc)/)
            allocating = 1
        next
    }
    # The first frame of an access above the sanitizer's: whether it is Qt's own, unnamed code.
    if (top) {
        top = 0
        ++stacks
        if (called == "<null>" && module ~ /^\(libQt5/)
            ++hidden
        if (module ~ /^\(libQt5/) {
            ++inQt
            if (freeing && called ~ /::~Q/)
                ++qtFrees
        }
    }
    # The earlier access is the block's allocation, by Qt: memory Qt made for its own hand-over (an
    # event, the arguments of a queued call, a thread's event list, what QML's loader thread takes
    # over), read on the other side under Qt's lock. The project's own hand-over of a block made by a
    # Qt container shows first as the race on the pointer that carries it, which is the project's.
    if (allocating && module ~ /^\(libQt5/)
        qtMade = 1
    allocating = 0
    # Qt's templates of event delivery and tasks are built into the project's modules too: the
    # function decides first.
    if (called ~ dispatch) {
        decided = 1
        next
    }
    # "(libLMV_Common.so+0x1675e4)": the program or library, without its version.
    name = module
    sub(/^\(/, "", name)
    sub(/\+0x[0-9a-f]+\)$/, "", name)
    sub(/\.so(\.[0-9]+)+$/, ".so", name)
    if (name in projectModule || (place != "<null>" && index(fileOf(place), root) == 1 && isFile(fileOf(place)))) {
        decided = 1
        if (freeing)
            oursFreeing = 1
        else
            ours = 1
    }
    next
}
/^SUMMARY: ThreadSanitizer/ {
    inReport = 0
    # A free against an atomic access is the last drop of a reference count (a QString's data, a
    # QPointer's count block), the other drops inside Qt where the detector cannot see them; a free
    # against a plain access is a race.
    # Both accesses made inside Qt's unnamed code (functions it keeps to itself, where the project
    # calls exported, named ones): memory Qt keeps for itself, such as the event list a thread posts
    # to and the event loop compacts, whichever of the project's functions called into Qt.
    internal = stacks >= 2 && hidden == stacks
    # Qt's implicitly shared data (an image's pixels) freed by its own destructor, the last reference
    # dropped, against an access inside Qt on the other thread: each side holds a reference of its
    # own, and the count is Qt's atomics, out of the detector's sight. The project's code reading the
    # pixels itself (through a raw pointer) shows first on its side and still counts.
    sharedFree = stacks == 2 && qtFrees >= 1 && inQt == 2
    if (!qtMade && !internal && !sharedFree && (ours || (oursFreeing && !atomic))) {
        printf "%s", report
        found = 1
    }
}
END { exit found ? 0 : 1 }
