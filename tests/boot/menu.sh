#!/bin/sh
# Stands in for the handheld's menu program at the path the program hands over to when it
# ends. Says so on the console (the marker line), with every descriptor of the program's
# devices it inherited, which a menu must not get, and which terminal is in front. Then, the
# first time, it starts the program again with no options, as a person choosing it in the
# menu would; the second time it powers the machine off.
echo "vornmenu: started in $(pwd)"
for fd in /proc/$$/fd/*; do
  target=$(readlink "$fd")
  case "$target" in
    /dev/fb* | /dev/tty[0-9]* | /dev/input/* | /dev/snd/* | /dev/uinput)
      echo "vornmenu: inherited $target" ;;
  esac
done
echo "vornmenu: terminal $(cat /sys/class/tty/tty0/active)"
if [ -e /tmp/menu-next ]; then
  program=$(cat /tmp/menu-next)
  rm /tmp/menu-next
  cd /
  exec "$program" </dev/null
fi
poweroff -f
