#!/bin/bash
# Makes the demo appliance's music: real MP3 files (lame, from signals that
# ffmpeg computes), about three minutes each, tagged, most with an album
# picture (drawn by ffmpeg) embedded as an ID3v2 APIC frame, a few without;
# three with embedded lyrics (Mutagen): one synchronised (SYLT, with plain
# USLT beside it), two plain.
#
#   make-media.sh DIR     writes DIR/shared/<album>/<nn> - <title>.mp3,
#                         DIR/alice/<nn> - <title>.mp3 and DIR/radio/*.mp3
#
# The result is kept: a DIR made by this same script is left as it is.
set -euo pipefail
out=${1:?usage: make-media.sh DIR}
stamp=$(sha256sum "$0" | cut -c1-16)
if [ -f "$out/.made-by" ] && [ "$(cat "$out/.made-by")" = "$stamp" ]; then exit 0; fi
total=$(grep -c '^song ' "$0")
echo "making the demo music in $out: $total songs, once (about half a minute)"
rm -rf "$out"
mkdir -p "$out/covers" "$out/shared" "$out/alice" "$out/radio"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# cover NAME TEXT COLOUR1 COLOUR2
cover() {
  ffmpeg -hide_banner -loglevel error -y -f lavfi \
    -i "gradients=s=320x320:c0=$3:c1=$4:x0=0:y0=0:x1=320:y1=320,drawtext=fontfile=$font:text='$2':fontcolor=white:fontsize=28:x=(w-text_w)/2:y=(h-text_h)/2" \
    -frames:v 1 "$out/covers/$1.jpg"
}

# song FILE SECONDS BASE_HZ TITLE ARTIST ALBUM GENRE COMPOSER TRACK COVER|-
song() {
  local file=$1 seconds=$2 f=$3
  local signal="0.22*sin(2*PI*$f*t)*(0.6+0.4*sin(2*PI*0.5*t))+0.12*sin(2*PI*$f*1.5*t+sin(2*PI*2*t))"
  signal+="|0.22*sin(2*PI*$f*1.26*t)*(0.6+0.4*sin(2*PI*0.25*t))+0.08*sin(2*PI*$f*2*t)"
  local picture=()
  if [ "${10}" != - ]; then picture=(--ti "$out/covers/${10}.jpg"); fi
  mkdir -p "$(dirname "$file")"
  ffmpeg -hide_banner -loglevel error -f lavfi -i "aevalsrc='$signal':s=44100:d=$seconds" -f wav - |
    lame --quiet -b 128 --tt "$4" --ta "$5" --tl "$6" --tg "$7" --tv "TCOM=$8" --tn "$9" --ty 2024 \
      "${picture[@]}" - "$file"
}

# Waits for the songs started in the background; any failure ends the script.
pids=()
made=0
wait_all() {
  for pid in "${pids[@]}"; do wait "$pid"; done
  made=$((made + ${#pids[@]}))
  pids=()
  echo "  $made of $total songs made"
}

cover first-hours 'First Hours' 0x2a6f97 0xf4a261
cover city-lines 'City Lines' 0x3d348b 0xe76f51
cover delta 'Delta' 0x264653 0x2a9d8f
cover home 'Home Recordings' 0x6d597a 0xeaac8b

s=$out/shared
song "$s/First Hours/01 - Morning Light.mp3" 185 220 'Morning Light' 'The Lanterns' 'First Hours' Pop 'Ada Brook' 1 first-hours & pids+=($!)
song "$s/First Hours/02 - Harbour Walk.mp3" 192 247 'Harbour Walk' 'The Lanterns' 'First Hours' Pop 'Ada Brook' 2 first-hours & pids+=($!)
song "$s/City Lines/01 - Blue Tram.mp3" 178 196 'Blue Tram' 'Mira Vale' 'City Lines' Jazz 'Mira Vale' 1 city-lines & pids+=($!)
song "$s/City Lines/02 - Night Bus.mp3" 201 174 'Night Bus' 'Mira Vale' 'City Lines' Jazz 'Tom Reed' 2 city-lines & pids+=($!)
wait_all
song "$s/Delta/01 - Slow River.mp3" 188 147 'Slow River' 'Okto' 'Delta' Ambient 'Okto' 1 delta & pids+=($!)
song "$s/Delta/02 - Salt Flats.mp3" 183 165 'Salt Flats' 'Okto' 'Delta' Ambient 'Okto' 2 delta & pids+=($!)
# An album without a picture: the default cover shows.
song "$s/Works/01 - Engine Room.mp3" 181 262 'Engine Room' 'Static Yard' 'Works' Rock 'Tom Reed' 1 - & pids+=($!)
song "$s/Works/02 - Copper Wire.mp3" 186 294 'Copper Wire' 'Static Yard' 'Works' Rock 'Tom Reed' 2 - & pids+=($!)
wait_all
a=$out/alice
song "$a/01 - Garage Tape.mp3" 182 330 'Garage Tape' 'Alice' 'Home Recordings' Rock 'Alice' 1 home & pids+=($!)
song "$a/02 - Kitchen Waltz.mp3" 190 196 'Kitchen Waltz' 'Alice' 'Home Recordings' Folk 'Alice' 2 home & pids+=($!)
song "$a/03 - Balcony.mp3" 184 220 'Balcony' 'Alice' 'Home Recordings' Pop 'Alice' 3 - & pids+=($!)
# What the radio stations loop.
song "$out/radio/lantern.mp3" 60 262 'Lantern FM' 'The Lanterns' 'Radio' Pop 'Ada Brook' 1 - & pids+=($!)
song "$out/radio/harbour.mp3" 60 196 'Harbour Radio' 'Harbour' 'Radio' Jazz 'Tom Reed' 1 - & pids+=($!)
song "$out/radio/okto.mp3" 60 147 'Okto Ambient' 'Okto' 'Radio' Ambient 'Okto' 1 - & pids+=($!)
wait_all
# lyrics FILE SECONDS_PER_LINE|- LINE...: the lines as USLT, and with a
# number of seconds a line also as SYLT (times in milliseconds).
lyrics() {
  # Debian's own Python, which has Debian's Mutagen.
  /usr/bin/python3 - "$@" << 'PYTHON'
import sys
from mutagen.id3 import ID3, SYLT, USLT, Encoding

path, step, lines = sys.argv[1], sys.argv[2], sys.argv[3:]
tags = ID3(path)
tags.add(USLT(encoding=Encoding.UTF8, lang="eng", desc="", text="\n".join(lines)))
if step != "-":
    timed = [(line, int(i * float(step) * 1000) + 4000) for i, line in enumerate(lines)]
    tags.add(SYLT(encoding=Encoding.UTF8, lang="eng", format=2, type=1, desc="", text=timed))
tags.save(v2_version=3)
PYTHON
}
lyrics "$s/First Hours/01 - Morning Light.mp3" 7 'Grey at the window, the kettle sings' \
  'Somebody whistles two floors down' 'The tram bell answers, the day begins' 'Morning light all over town' '' \
  'Coffee and paper, the crossword blank' 'Seven across is a word for home' 'Sun on the river, sun on the bank' \
  'Morning light, you are never alone'
lyrics "$s/City Lines/01 - Blue Tram.mp3" - 'Ride the blue tram to the end of the line' \
  'Count the stops like the beads of a song' 'Nobody asks where you are going tonight' \
  'The blue tram knows, and it carries you along'
lyrics "$a/01 - Garage Tape.mp3" - 'Three chords and a borrowed drum' 'Turn it up till the neighbours come' \
  'This is the tape we made in June' 'Hiss and hum and an out-of-tune tune'
echo "$stamp" > "$out/.made-by"
