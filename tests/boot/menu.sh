#!/bin/sh
# Stands in for the handheld's menu program at the path the program hands over to when it
# ends: says so on the console (the marker line) and powers the machine off.
echo "vornmenu: started in $(pwd)"
poweroff -f
