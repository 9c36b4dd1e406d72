#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zapling::test
{
/** Makes the file system check permission bits for the calling thread, also when the tests run
    as root (CI does): for its lifetime the thread's effective set lacks the capabilities that
    override them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER). Capabilities belong to a
    thread, so the rest of the test program keeps them; the destructor gives them back. Code
    under test must run on the calling thread. For other users this changes nothing. */
class ScopedPermissionChecks
{
public:
    ScopedPermissionChecks()
    {
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0; // the calling thread
        if (::syscall (SYS_capget, &header, saved) != 0)
            return;

        __user_cap_data_struct reduced[2] = { saved[0], saved[1] };
        for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
            reduced[capability / 32].effective &= ~(1u << (capability % 32));
        changed = ::syscall (SYS_capset, &header, reduced) == 0;
    }

    ~ScopedPermissionChecks()
    {
        if (changed)
            ::syscall (SYS_capset, &header, saved);
    }

    /** True when the bits are enforced for this thread: no capability overrides them now. */
    bool enforced() const
    {
        __user_cap_header_struct h { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct now[2] {};
        if (::syscall (SYS_capget, &h, now) != 0)
            return false;
        return (now[CAP_DAC_OVERRIDE / 32].effective & (1u << (CAP_DAC_OVERRIDE % 32))) == 0;
    }

    ScopedPermissionChecks (const ScopedPermissionChecks&) = delete;
    ScopedPermissionChecks& operator= (const ScopedPermissionChecks&) = delete;

private:
    __user_cap_header_struct header {};
    __user_cap_data_struct saved[2] {};
    bool changed = false;
};
} // namespace zapling::test
