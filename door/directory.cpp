#include "door/directory.h"

#include <string_view>

#include <dirent.h>
#include <fcntl.h>

#include "door/descriptor.h"

namespace door {

std::vector<std::string> namesIn(int dirFd) {
    std::vector<std::string> names;
    // A descriptor of its own: fdopendir takes it, and a dup() would share
    // (and leave at the end) the position of `dirFd` in the directory.
    Descriptor own(openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = own.valid() ? fdopendir(own.get()) : nullptr;
    if (dir == nullptr) {
        return names;
    }
    own.release(); // closedir closes it
    while (const dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    closedir(dir);
    return names;
}

} // namespace door
