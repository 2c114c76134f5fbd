// Until the program's flow is in: show that the chain works, wait for a key.
#include "platform/console.h"

int main() {
    consoleSetAttr(0x1F);
    consoleClear();
    consoleGoto(30, 12);
    consolePrint("zorvapp: press a key");
    readKey();
    consoleSetAttr(0x07);
    consoleClear();
    return 0;
}
