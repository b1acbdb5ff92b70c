#pragma once

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

// libavfilter and libavdevice (and the hundred-odd libraries they need) are loaded when a player
// first builds a filter graph or opens a capture device, not when the program starts: linked in,
// they were a large part of the time before the first window.
namespace QtAV {

struct LibAVFilterApi {
    decltype(&avfilter_graph_alloc) graph_alloc = nullptr;
    decltype(&avfilter_graph_free) graph_free = nullptr;
    decltype(&avfilter_graph_create_filter) graph_create_filter = nullptr;
    decltype(&avfilter_graph_parse_ptr) graph_parse_ptr = nullptr;
    decltype(&avfilter_graph_config) graph_config = nullptr;
    decltype(&avfilter_get_by_name) get_by_name = nullptr;
    decltype(&avfilter_inout_alloc) inout_alloc = nullptr;
    decltype(&avfilter_inout_free) inout_free = nullptr;
    decltype(&av_buffersrc_add_frame) buffersrc_add_frame = nullptr;
    decltype(&av_buffersink_get_frame) buffersink_get_frame = nullptr;
    bool loaded = false;
};

// libavfilter's functions, loaded on the first call; `loaded` is false (and the reason logged
// once) when the library or one of them cannot be found.
const LibAVFilterApi &libAVFilter();

// Loads libavdevice once and registers its capture inputs with libavformat; false when it cannot
// be loaded.
bool registerAVDevices();

} // namespace QtAV
