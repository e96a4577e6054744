// The runtime's own flags (the program adds `gpu_plugin`).
#pragma once

#include "vos/cvar/cvar.h"

// Declares the flags' `FLAGS_` storage extern in vos::cvar, so including code reads the same
// variables the registered setters write.
VOS_DECLARE_path(game_data_root);
VOS_DECLARE_path(user_data_root);
VOS_DECLARE_path(update_data_root);
VOS_DECLARE_path(cache_root);
VOS_DECLARE_path(metadata_root);
VOS_DECLARE_path(log_file);
VOS_DECLARE_string(log_level);
VOS_DECLARE_bool(log_verbose);
VOS_DECLARE_bool(fullscreen);
VOS_DECLARE_uint32(voscrt_heap_size_mb);
// 0 sets no limit; marked for scripts, like headless, so no settings save keeps it.
VOS_DECLARE_uint32(max_frames);
VOS_DECLARE_bool(headless);
