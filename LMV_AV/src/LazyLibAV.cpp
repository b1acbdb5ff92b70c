/*
 * Opens the two libraries by major version, looks functions up by name and keeps the outcome in
 * function-local statics. The first caller does the loading while threads arriving meanwhile wait
 * for it. Later calls get the stored outcome, so a failure is not tried again.
 */
#include "LazyLibAV.h"

#include <QDebug>
#include <QLibrary>

namespace QtAV {

namespace {
// The library of the major version the program was built against. Callers keep it for the
// process's life (FFmpeg keeps pointers into it in its registries).
QLibrary *openLibrary(const char *name, int major)
{
    auto *library = new QLibrary(QString::fromLatin1(name), major);
    if (!library->load()) {
        qWarning() << "Unable to load" << name << major << ":" << library->errorString();
        delete library;
        return nullptr;
    }
    // Ownership passes to the caller, which has to store the pointer, since nothing here unloads
    // the library.
    return library;
}

template <typename F>
bool resolve(QLibrary *library, F &function, const char *symbol)
{
    function = reinterpret_cast<F>(library->resolve(symbol));
    if (!function)
        qWarning() << "Missing" << symbol << "in" << library->fileName();
    return function != nullptr;
}
} // namespace

const LibAVFilterApi &libAVFilter()
{
    static QLibrary *const library = openLibrary("avfilter", LIBAVFILTER_VERSION_MAJOR);
    static const LibAVFilterApi api = [] {
        LibAVFilterApi a;
        // The api then has null function pointers and loaded false, so callers must test loaded
        // before calling through it.
        if (!library)
            return a;
        // A single & evaluates every operand, so each missing function is logged; && would stop at
        // the first one.
        a.loaded = resolve(library, a.graph_alloc, "avfilter_graph_alloc")
                   & resolve(library, a.graph_free, "avfilter_graph_free")
                   & resolve(library, a.graph_create_filter, "avfilter_graph_create_filter")
                   & resolve(library, a.graph_parse_ptr, "avfilter_graph_parse_ptr")
                   & resolve(library, a.graph_config, "avfilter_graph_config")
                   & resolve(library, a.get_by_name, "avfilter_get_by_name")
                   & resolve(library, a.inout_alloc, "avfilter_inout_alloc")
                   & resolve(library, a.inout_free, "avfilter_inout_free")
                   & resolve(library, a.buffersrc_add_frame, "av_buffersrc_add_frame")
                   & resolve(library, a.buffersink_get_frame, "av_buffersink_get_frame");
        return a;
    }();
    return api;
}

bool registerAVDevices()
{
    static QLibrary *const library = openLibrary("avdevice", LIBAVDEVICE_VERSION_MAJOR);
    static const bool registered = [] {
        // decltype takes only the signature from the header, so the program needs no link to the
        // library.
        decltype(&avdevice_register_all) registerAll = nullptr;
        if (!library || !resolve(library, registerAll, "avdevice_register_all"))
            return false;
        registerAll();
        return true;
    }();
    return registered;
}

} // namespace QtAV
