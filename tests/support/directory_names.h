// The names a directory holds, for the tests that look at what a program
// left there.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <dirent.h>

// The names in a directory, sorted, without "." and ".."; without the
// hidden ones (a leading dot) too unless `hidden`.
inline std::vector<std::string> namesIn(const std::string& path, bool hidden = false) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && (hidden || name[0] != '.')) {
                names.push_back(name);
            }
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}
