# File what doors which are gone left behind, every five minutes and at boot,
# where systemd's zorvapp-door-collect.timer does not run.
*/5 * * * *  zorvapp  [ ! -d /run/systemd/system ] && [ -x /usr/sbin/zorvapp-door ] && /usr/sbin/zorvapp-door --collect
@reboot      zorvapp  [ ! -d /run/systemd/system ] && [ -x /usr/sbin/zorvapp-door ] && /usr/sbin/zorvapp-door --collect
