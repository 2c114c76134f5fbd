// An X server of a test's or a benchmark's own (Xvfb), on the first free
// display; ended by its process id when the object goes.
#pragma once

#include <sys/types.h>

#include <string>

class Xvfb {
  public:
    // `screen`: WIDTHxHEIGHTxDEPTH.
    explicit Xvfb(const char* screen = "1600x1200x24");
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }
    // The server killed as a crash would (SIGKILL): its clients' connections
    // break.
    void kill();

  private:
    pid_t pid_ = -1;
    std::string name_;
};

// Whether `tool` is on the PATH.
bool onPath(const char* tool);
