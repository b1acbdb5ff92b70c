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
# count. A report with the project's code in an access is printed unless it is one of the hand-overs
# named in the file given as handovers: Qt's own, traced, each by the frames of both its accesses.
# The build names its files relative to the build folder (ccache's base folder), so a relative place
# is taken from there: "../LMV_Common/x.cpp" is the project's, "../sysdeps/..." (the C library's) is
# no file.
#   awk -v root=/path/to/source/ -v build=/path/to/source/build-tsan -v modules="libX.so tst_y" \
#       -v handovers=/path/to/source/tests/tsan_handovers.supp -f tsan_project_races.awk log
# A hand-over is a line "handover: <frames> | <frames>", each side the top frames of one access,
# separated by ";", each a function ("*" for any characters) with "@module" where it is unnamed or
# the module matters: "malloc; QArrayData::allocate*; QtAV::AVPlayer::Private::run*". The two
# sides are the report's two accesses, in either order; the sanitizer's own frames stand as the
# function it intercepted (one frame: "malloc", "memcpy", "free", "operator new(unsigned long)").
# A side ending in "$" is the whole stack: nothing below its frames.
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
# A pattern of a hand-over's frame as an anchored regular expression: "*" any characters.
function globRe(glob,    out, i, c) {
    out = ""
    for (i = 1; i <= length(glob); ++i) {
        c = substr(glob, i, 1)
        if (c == "*")
            out = out ".*"
        else if (index("\\^$.[]|()+?{}/", c))
            out = out "\\" c
        else
            out = out c
    }
    return "^" out "$"
}
function trim(text) {
    sub(/^[ \t]+/, "", text)
    sub(/[ \t]+$/, "", text)
    return text
}
# Reads one side of a hand-over ("f1; f2@module; ...") into entry h's side (1 or 2).
function readSide(h, side, text,    n, frames, i, f, at) {
    n = split(text, frames, ";")
    sideEnds[h, side] = trim(frames[n]) == "$"
    if (sideEnds[h, side])
        --n
    sideFrames[h, side] = n
    for (i = 1; i <= n; ++i) {
        f = trim(frames[i])
        at = 0
        if (match(f, /@[^@]*$/))
            at = RSTART
        sideFunction[h, side, i] = globRe(at ? substr(f, 1, at - 1) : f)
        sideModule[h, side, i] = at ? globRe(substr(f, at + 1)) : ""
    }
}
# Whether access stack a of the report begins with the frames of entry h's side.
function sideMatches(h, side, a,    i) {
    if (accessFrames[a] < sideFrames[h, side] || (sideEnds[h, side] && accessFrames[a] != sideFrames[h, side]))
        return 0
    for (i = 1; i <= sideFrames[h, side]; ++i) {
        if (accessFunction[a, i] !~ sideFunction[h, side, i])
            return 0
        if (sideModule[h, side, i] != "" && accessModule[a, i] !~ sideModule[h, side, i])
            return 0
    }
    return 1
}
# The hand-over a report of two accesses is, or 0.
function handOver(    h) {
    if (accesses != 2)
        return 0
    for (h = 1; h <= handoverCount; ++h)
        if ((sideMatches(h, 1, 1) && sideMatches(h, 2, 2)) || (sideMatches(h, 1, 2) && sideMatches(h, 2, 1)))
            return h
    return 0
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
    handoverCount = 0
    if (handovers != "") {
        while ((r = (getline line < handovers)) > 0) {
            if (line !~ /^handover:/)
                continue
            sub(/^handover:/, "", line)
            if (split(line, sides, "|") != 2) {
                print "tsan_project_races.awk: a hand-over without its two sides: " line > "/dev/stderr"
                broken = 1
                exit
            }
            ++handoverCount
            readSide(handoverCount, 1, sides[1])
            readSide(handoverCount, 2, sides[2])
        }
        if (r < 0) {
            print "tsan_project_races.awk: cannot read " handovers > "/dev/stderr"
            broken = 1
            exit
        }
        close(handovers)
    }
}
/WARNING: ThreadSanitizer:/ { inReport = 1; report = ""; ours = 0; oursFreeing = 0; atomic = 0; counted = 0; accesses = 0; access = 0 }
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
    # The frames of the two accesses, for the hand-overs.
    access = 0
    if ($0 ~ /^  (Previous )?([Aa]tomic )?([Rr]ead|[Ww]rite) of size/) {
        access = ++accesses
        accessFrames[access] = 0
    }
    decided = 0
    freeing = 0
    next
}
/^    #[0-9]+ / {
    # "#N function(args) file:line (module+0xoffset)": the place is the field before the module, the
    # function the fields between the frame's number and its place.
    place = $(NF - 1)
    module = $NF
    called = ""
    for (i = 2; i < NF - 1; ++i)
        called = called (i > 2 ? " " : "") $i
    # "(libLMV_Common.so+0x1675e4)": the program or library, without its version.
    name = module
    sub(/^\(/, "", name)
    sub(/\+0x[0-9a-f]+\)$/, "", name)
    sub(/\.so(\.[0-9]+)+$/, ".so", name)
    sanitizer = place ~ /libsanitizer/ || module ~ /^\(libtsan/
    if (access && !(place ~ /^\/usr\/include\// || (sanitizer && accessFrames[access] > 0))) {
        k = ++accessFrames[access]
        accessFunction[access, k] = called
        accessModule[access, k] = name
    }
    if (!counted || decided)
        next
    if (place ~ /^\/usr\/include\// || sanitizer) {
        if ($1 == "#0" && called ~ /^(free|cfree|realloc|operator delete)/)
            freeing = 1
        next
    }
    # Qt's templates of event delivery and tasks are built into the project's modules too: the
    # function decides first.
    if (called ~ dispatch) {
        decided = 1
        next
    }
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
    if ((ours || (oursFreeing && !atomic)) && !handOver()) {
        printf "%s", report
        found = 1
    }
}
END {
    if (broken)
        exit 2
    exit found ? 0 : 1
}
