#pragma once

// The file-descriptor extension of the CLAP 1.x ABI ("clap.posix-fd-support"), which the CLAP
// headers installed here do not carry: a host that offers it watches descriptors for the plug-in
// and calls it back on its main thread when one is ready. Written from the ABI's definition; the
// layout and values must stay exactly as below. Used by the adapter and by the test host.

#include <clap/host.h>
#include <clap/plugin.h>

#include <cstdint>

static constexpr const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

/** What a descriptor is watched for, and what a call back reports (bits). */
enum : uint32_t
{
    CLAP_POSIX_FD_READ = 1u << 0,
    CLAP_POSIX_FD_WRITE = 1u << 1,
    CLAP_POSIX_FD_ERROR = 1u << 2,
};

typedef uint32_t clap_posix_fd_flags_t;

extern "C"
{
/** The plug-in's side: called on the host's main thread while a watched descriptor is ready
    (level-triggered: again on the next turn of the host's loop while it stays ready). */
typedef struct clap_plugin_posix_fd_support
{
    void (*on_fd) (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

/** The host's side; every call on the main thread. */
typedef struct clap_host_posix_fd_support
{
    bool (*register_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*modify_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*unregister_fd) (const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;
}
