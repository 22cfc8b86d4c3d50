// SPDX-License-Identifier: MIT
#include "last_profiles_folder.h"

#include <mutex>

namespace profiles {

namespace {

struct Remembered {
    std::mutex lock;  // the library may be called from any thread
    std::string folder;
};

Remembered& remembered()
{
    static Remembered instance;
    return instance;
}

}  // namespace

void rememberProfilesFolder(std::string folder)
{
    Remembered& r = remembered();
    const std::lock_guard guard(r.lock);
    r.folder = std::move(folder);
}

std::string lastProfilesFolder()
{
    Remembered& r = remembered();
    const std::lock_guard guard(r.lock);
    return r.folder;
}

}  // namespace profiles
