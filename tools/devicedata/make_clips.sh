#!/bin/bash
# make_clips.sh FOLDER RATE NAME...: one Ogg Vorbis clip per syllable name
# (pinyin with tone digit, 5 neutral), spoken by espeak-ng's Mandarin voice
# that reads pinyin, mono 16-bit at RATE Hz, peaking at 12,000 at most so
# that the player's x2 gain never clips it. A clip is written under a
# temporary name and renamed, so an interrupted run leaves no half clip.
set -euo pipefail
folder=$1
rate=$2
shift 2
peak_limit=12000
# espeak-ng opens a sound-server client even when it only writes a file;
# give that client a home of its own so nothing lands in the user's home
# or in /tmp. The client refuses a relative home, with a warning per clip.
quiet=$(mktemp -d "$(cd "$folder" && pwd)/.espeak-home.XXXXXX")
trap 'rm -rf "$quiet"' EXIT
for name in "$@"; do
  wav="$folder/.$name.$$.wav"
  ogg="$folder/.$name.$$.ogg"
  HOME="$quiet" XDG_CONFIG_HOME="$quiet" XDG_RUNTIME_DIR="$quiet" PULSE_RUNTIME_PATH="$quiet" \
    espeak-ng -v cmn-latn-pinyin -w "$wav" "$name"
  # Headroom: the player doubles every sample at its loudest volume, so a
  # clip louder than $peak_limit of 32,767 is scaled down to it; the encoder's
  # overshoot at quality 0 stays well inside the rest. The samples follow
  # espeak-ng's 44-byte header.
  peak=$(tail -c +45 "$wav" | od -An -v -td2 -w2 | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }')
  scale=1
  if [ "$peak" -gt "$peak_limit" ]; then scale=$(awk -v p="$peak" -v l="$peak_limit" 'BEGIN { printf "%.4f", l / p }'); fi
  # A fixed stream serial keeps the clips the same from run to run.
  oggenc -Q -q 0 --resample "$rate" --scale "$scale" --serial 1 -o "$ogg" "$wav"
  rm -f "$wav"
  mv "$ogg" "$folder/$name.ogg"
done
