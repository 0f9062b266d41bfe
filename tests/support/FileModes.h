#pragma once
// File modes as a user without privileges meets them, for tests of files
// and folders that can't be written.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// As the superuser, file modes bind only without the capabilities that
// override them; the scope drops those from the effective set and gives them
// back. For any other user it does nothing.
class FileModesBind {
public:
    FileModesBind()
    {
        if (::geteuid() != 0)
            return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~FileModesBind()
    {
        if (active_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    FileModesBind(const FileModesBind&) = delete;
    FileModesBind& operator=(const FileModesBind&) = delete;
    bool binding() const { return ::geteuid() != 0 || active_; }

private:
    __user_cap_header_struct header_ {};
    __user_cap_data_struct saved_[2] {};
    bool active_ = false;
};
