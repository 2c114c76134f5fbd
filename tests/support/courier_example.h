// The courier application that several tests type in (on the terminal, in
// the window, through sshd): the file it writes, for a given handle.
#pragma once

#include <string>

inline std::string courierExampleFile(const std::string& handle) {
    return "zorv application: " + handle + " (courier)\r\n" +
           "phone number: 3035550187\r\n"
           "user refs[001]: ref one\r\n"
           "         [002]: ref two\r\n"
           "internet address: kryo@zorv\r\n"
           "experience: \r\n"
           "affilliations: \r\n"
           "closing: see you\r\n"
           "line a\r\n"
           "line b\r\n"
           "\r\n\r\n\r\n\r\n"
           "---> code plimb zorv productions <---\r\n";
}
