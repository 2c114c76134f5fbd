// An X server of a test's or a benchmark's own (Xvfb), on the first free
// display; ended by its process id when the object goes.
#pragma once

#include <sys/types.h>

#include <string>

class Xvfb {
  public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

// Whether `tool` is on the PATH.
bool onPath(const char* tool);
