#include "file_access.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};

struct Capabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};

    bool load() { return syscall(SYS_capget, &header, data) == 0; }
    bool store() { return syscall(SYS_capset, &header, data) == 0; }
    static unsigned bit(int capability) { return 1u << (capability % 32); }
    __user_cap_data_struct& of(int capability) { return data[capability / 32]; }
};

// Whether the overrides can be taken back: they stayed permitted when they were dropped.
bool overridePermitted() {
    Capabilities capabilities;
    if (!capabilities.load())
        return false;
    for (const int capability : kOverrides)
        if (!(capabilities.of(capability).permitted & Capabilities::bit(capability)))
            return false;
    return true;
}

void setOverrideEffective(bool on) {
    Capabilities capabilities;
    if (!capabilities.load())
        return;
    for (const int capability : kOverrides) {
        auto& set = capabilities.of(capability);
        set.effective = on ? set.effective | Capabilities::bit(capability)
                           : set.effective & ~Capabilities::bit(capability);
    }
    capabilities.store();
}

} // namespace

void dropFileAccessOverride() {
    Capabilities capabilities;
    if (!capabilities.load())
        return;
    for (const int capability : kOverrides) {
        // Out of the bounding and inheritable sets, so programs the tests start cannot regain it; still
        // permitted, so a test of what root itself does can take it back (asUserAndAsRoot).
        prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
        capabilities.of(capability).effective &= ~Capabilities::bit(capability);
        capabilities.of(capability).inheritable &= ~Capabilities::bit(capability);
    }
    capabilities.store();
}

void asUserAndAsRoot(const std::function<void()>& check) {
    check();
    if (::geteuid() != 0 || !overridePermitted())
        return;
    SCOPED_TRACE("run as root, with its override of file permissions");
    struct Override {
        Override() { setOverrideEffective(true); }
        ~Override() { setOverrideEffective(false); }
    } const asRoot;
    check();
}
