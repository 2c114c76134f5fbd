// Writes the bytes its terminal sends, in hex, to the file it is given, in
// raw mode, until it reads 'q' or nothing comes for five seconds. The file
// `<file>.ready` says it is reading.
#include <cstdio>
#include <string>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    termios before{};
    tcgetattr(STDIN_FILENO, &before);
    termios raw = before;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    std::string hex;
    const std::string ready = std::string(argv[1]) + ".ready";
    if (std::FILE* f = std::fopen(ready.c_str(), "w"))
        std::fclose(f);
    for (bool done = false; !done;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            break;
        unsigned char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n && !done; ++i) {
            if (buffer[i] == 'q') {
                done = true;
                break;
            }
            char two[4];
            std::snprintf(two, sizeof two, "%02x ", buffer[i]);
            hex += two;
        }
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &before);
    const std::string partial = std::string(argv[1]) + ".part";
    if (std::FILE* f = std::fopen(partial.c_str(), "w")) {
        std::fputs(hex.c_str(), f);
        std::fclose(f);
        std::rename(partial.c_str(), argv[1]);
    }
    return 0;
}
