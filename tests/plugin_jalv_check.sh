#!/usr/bin/env bash
# The plugin in a real host: JACK's dummy driver (no sound card), jalv's
# console host, a note from jack_midiseq through JACK, the output recorded
# by jack_rec and checked by tests/plugin_jalv_pitch.py:
#   1. jalv with controls set by -c (only the upper 8' drawbar, rotor and
#      percussion off) plays A 440 Hz for the key of A 440;
#   2. controls set on jalv's console while it plays (8' off, 4' on) move it
#      up an octave, 880 Hz;
#   3. a saved state (the record of that second sound, in the directory
#      form lilv saves and jalv -l loads) plays 880 Hz with every control
#      at its default: the state, not the ports, is the sound;
#   4. the jazz preset chosen on jalv's console sounds its 16' drawbar;
#   5. the example song played into a fresh jalv through JACK (by
#      plugin_jack_song) sounds its notes as j6play's rendering of it does
#      (tests/plugin_jalv_song.py), over its first 8 seconds.
# Skipped (exit 77) when jackd, jalv, JACK's example clients or the song
# player (built with JACK's headers) are missing (tools/deps.sh live
# installs them).
#   plugin_jalv_check.sh LV2_DIR J6PROJECT J6PLAY SONG.mid SONG_PLAYER
set -uo pipefail
lv2=$(cd "$1" && pwd) j6project=$2 j6play=$3 song=$4 song_player=$5
here=$(cd "$(dirname "$0")" && pwd)
for t in jackd jalv jack_midiseq jack_rec jack_connect jack_lsp python3 base64; do
  command -v $t >/dev/null || { echo "$t is not installed: skipped (tools/deps.sh live)"; exit 77; }
done
[ -x "$song_player" ] || { echo "the song player was not built (JACK's headers, libjack-jackd2-dev): skipped (tools/deps.sh live)"; exit 77; }
tmp=$(mktemp -d)
pids=()
jackd_pid=
# The clients first, then the server, each waited for: a server stopped
# with clients still on it leaves its entry in JACK's registry, and JACK
# refuses new servers once a few such entries pile up.
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  if [ -n "$jackd_pid" ]; then
    kill "$jackd_pid" 2>/dev/null
    wait "$jackd_pid" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
# One server name for every run, taken in turn (two builds' suites may run
# at once): JACK keeps a few servers' names in its registry and refuses
# new names once they are used up, but a name whose server has stopped is
# taken again.  Never the default server a player may be running.
command -v flock >/dev/null || { echo "flock is not installed: skipped"; exit 77; }
exec 9>"${TMPDIR:-/tmp}/j6-plugin-jalv-check.lock"
flock 9
export JACK_DEFAULT_SERVER=j6test JACK_NO_START_SERVER=1
fail() { echo "FAILED: $*"; for f in "$tmp"/*.log; do echo "--- $f"; tail -20 "$f"; done; exit 1; }

jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p 256 >"$tmp/jackd.log" 2>&1 &
jackd_pid=$!
wait_for_port() {  # PORT: up to 10 s
  for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -qx "$1" && return 0; sleep 0.1; done
  return 1
}
# A server that cannot start here (JACK refuses more than a few servers on
# one machine at a time) says nothing about the plugin.
if ! wait_for_port system:playback_1; then
  echo "JACK's dummy server did not start: skipped"
  cat "$tmp/jackd.log"
  exit 77
fi

# jalv NAME ARGS...: reads its console commands from the FIFO $tmp/NAME.in.
start_jalv() {
  local name=$1; shift
  mkfifo "$tmp/$name.in"
  sleep 1000 >"$tmp/$name.in" &  # holds the FIFO open: jalv stops at its end
  pids+=($!)
  LV2_PATH=$lv2 jalv -x -n "$name" "$@" urn:j6:organ <"$tmp/$name.in" >"$tmp/$name.log" 2>&1 &
  pids+=($!)
  wait_for_port "$name:midi_in" || fail "jalv's port $name:midi_in did not appear"
}
# check NAME HZ WHAT: records one second of NAME's output and checks its pitch.
check() {
  timeout 30 jack_rec -f "$tmp/$1.wav" -d 1 "$1:out_left" "$1:out_right" >"$tmp/rec.log" 2>&1 ||
    fail "jack_rec could not record $1"
  python3 "$here/plugin_jalv_pitch.py" "$tmp/$1.wav" "$2" || fail "$3"
  echo "ok: $3"
}

# The key of A 440 (MIDI note 69) on channel 1, the upper manual, struck
# every half second and held for 22000 of its 22050 frames.
jack_midiseq seq 22050 0 69 22000 >"$tmp/seq.log" 2>&1 &
pids+=($!)
wait_for_port seq:out || fail "jack_midiseq's port seq:out did not appear"

start_jalv j6a -c upper_16=0 -c upper_5_1_3=0 -c upper_4=0 -c rotor_on=0 -c percussion_on=0
jack_connect seq:out j6a:midi_in || fail "cannot connect seq:out to j6a:midi_in"
sleep 0.7  # a note-on has come
check j6a 440 "jalv -c: the upper 8' alone sounds A at 440 Hz"

printf 'set upper_8 0\nupper_4 = 8\n' >"$tmp/j6a.in"
sleep 0.5
check j6a 880 "jalv's console: 8' off and 4' on sound an octave up, 880 Hz"

# The second sound as a saved state: the record from its text, in a state
# directory as lilv writes one.
printf 'drawbar.upper.1 0\ndrawbar.upper.2 0\ndrawbar.upper.3 0\ndrawbar.upper.4 8\nrotor_on 0\npercussion_on 0\n' \
  >"$tmp/sound.txt"
"$j6project" make "$tmp/sound.txt" -o "$tmp/sound.j6p" >/dev/null || fail "j6project make"
mkdir "$tmp/state"
cat >"$tmp/state/manifest.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .

<state.ttl>
    a pset:Preset ;
    lv2:appliesTo <urn:j6:organ> ;
    rdfs:seeAlso <state.ttl> .
TTL
cat >"$tmp/state/state.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .

<>
    a pset:Preset ;
    lv2:appliesTo <urn:j6:organ> ;
    state:state [
        <urn:j6:organ#project> "$(base64 -w0 "$tmp/sound.j6p")"^^xsd:base64Binary ;
        <urn:j6:organ#safe> "0"^^xsd:int ;
        <urn:j6:organ#master> "32767"^^xsd:int ;
        <urn:j6:organ#timing> "0"^^xsd:int
    ] .
TTL
start_jalv j6b -l "$tmp/state"
jack_connect seq:out j6b:midi_in || fail "cannot connect seq:out to j6b:midi_in"
sleep 0.7
check j6b 880 "jalv -l: the saved state plays the second sound, 880 Hz, with the controls at their defaults"

# A factory preset through jalv's console (it finds presets once listed):
# the jazz sound's 16' brings in 220 Hz for the same key, and 880 Hz is
# no longer the sound.
printf 'presets\npreset urn:j6:organ:preset:jazz\n' >"$tmp/j6b.in"
sleep 0.7
timeout 30 jack_rec -f "$tmp/j6b.wav" -d 1 j6b:out_left j6b:out_right >"$tmp/rec.log" 2>&1 || fail "jack_rec could not record j6b"
python3 "$here/plugin_jalv_pitch.py" "$tmp/j6b.wav" --has 220 --lacks 880 || fail "jalv's preset command: the jazz preset"
echo "ok: jalv's console: the jazz preset sounds its 16', 220 Hz"

# The example song through JACK into a fresh jalv, as a sequencer or a
# keyboard plays it, recorded from just before its first note, against
# j6play's rendering of the song on the same block schedule.
start_jalv j6s
timeout 30 jack_rec -f "$tmp/song.wav" -d 9 j6s:out_left j6s:out_right >"$tmp/rec.log" 2>&1 &
rec_pid=$!
sleep 0.3
"$song_player" "$song" j6s:midi_in >"$tmp/song.log" 2>&1 &
pids+=($!)
wait $rec_pid || fail "jack_rec could not record j6s"
"$j6play" --variant A --blocks 64 --quiet -o "$tmp/song-j6play.wav" "$song" || fail "j6play could not render $song"
python3 "$here/plugin_jalv_song.py" "$tmp/song.wav" "$tmp/song-j6play.wav" 8 || fail "the example song through JACK"
echo "ok: the example song through JACK sounds its notes as j6play's rendering does"
