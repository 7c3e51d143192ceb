#!/bin/sh
# Tapwise's start script in the handheld package, installed there as ./tapwise: starts the
# program from the folder it lives in, which holds its data files, whatever folder the
# device's menu starts it from. Options go to the program (./tapwise --help).
case "$0" in
  */*) cd "${0%/*}" || exit 1 ;;
esac
exec ./tapwise-arm "$@"
