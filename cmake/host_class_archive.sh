#!/usr/bin/env bash
# Makes the Java host's class-data archive: one short headless run of the
# launcher lists the classes the host loads at start-up, and the JDK dumps
# them into an archive the JVM maps instead of parsing them again (about a
# fifth of a cold start). Any failure leaves no archive: the host then simply
# starts without one.
# usage: host_class_archive.sh JAVA LAUNCHER JAR ARCHIVE
set -u
java="$1" launcher="$2" jar="$3" archive="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rm -f "$archive"
JAVA_TOOL_OPTIONS="-XX:DumpLoadedClassList=$work/classes.lst" SDL_AUDIODRIVER=dummy \
  "$launcher" --headless --data-dir "$work/data" --frames 120 >/dev/null 2>&1
if [ ! -s "$work/classes.lst" ]; then
  echo "host class archive: no class list (the host did not start); none made" >&2
  exit 0
fi
# The collector and heap ceiling of the host's tuning options (host/jvm/java_vm.cpp):
# only a G1 dump holds the archived heap, and a matching ceiling maps it as it is.
if ! "$java" -Xshare:dump -XX:+UseG1GC -Xmx64m -XX:SharedClassListFile="$work/classes.lst" \
     -XX:SharedArchiveFile="$work/archive.jsa" -cp "$jar" >"$work/dump.log" 2>&1; then
  echo "host class archive: the dump failed; none made" >&2
  tail -n 5 "$work/dump.log" >&2
  exit 0
fi
mv "$work/archive.jsa" "$archive"
