#!/usr/bin/env bash
# End-to-end test of the exerciser under a real X server.
#
#   exerciser_e2e.sh EXE [SCREENSHOT.png]
#       First, with no display at all: --help and -h print the usage to
#       stdout and exit 0, --version prints the version, and an unknown
#       option or a missing file name prints the usage to stderr and exits 2.
#       Then starts EXE on a private Xvfb display, presses "line", drags a line
#       across the drawing area with real pointer events and checks the
#       pixels of the line and of the grid in a screenshot of the window
#       (kept as SCREENSHOT.png when given). Then, as X delivers them: two
#       quick Shift-clicks with "dot" (a double click) draw two dots; a
#       picture that cannot be fitted is reported in a box captioned as the
#       window, and a corner drag whose box takes the release drags no more
#       once the box is closed. Ctrl+O of a long session script shows the
#       "Replaying session script" box, whose Cancel (Escape) leaves the
#       drawing as it was; a short one is drawn. Ctrl+Q then asks "Save the
#       drawing?": Cancel keeps the window open, Save runs "Save drawing" and
#       the exerciser exits 0 once the file is written. With SCREENSHOT.png,
#       the progress box and the question are kept beside it.
#   exerciser_e2e.sh --startup-shot OUT.png EXE
#       Writes a screenshot of the window at start-up, cropped to the window.
#
# Exits 77 (skipped) only when Xvfb is missing or cannot start.
set -uo pipefail

SKIP=77
MODE=drag
if [[ "${1:-}" == "--startup-shot" ]]; then
  MODE=startup
  OUT="${2:?--startup-shot needs an output file}"
  EXE="${3:?--startup-shot needs the executable}"
else
  EXE="${1:?usage: exerciser_e2e.sh EXE [SCREENSHOT.png]}"
  OUT="${2:-}"
fi

TITLE='^Corvex-Exerciser V2\.0$'
# The window's layout: the tool bar and the drawing area in client coordinates.
BAR_X=16 BAR_Y=8 BTN_BORDER=5 BTN_PITCH=80 BTN_W=75 BTN_H=45
PB_X=304 PB_Y=80 PB_W=601 PB_H=501
# The bench (922 x 597) and the status line (20) below it.
CLIENT_W=922 CLIENT_H=617
# Colours of the empty sheet, its grid and the default pen, as RRGGBB.
SHEET=FFFFE3 GRID=D3D3D3 PEN=000000

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*" >&2; exit "$SKIP"; }

[[ -x "$EXE" ]] || fail "no executable at $EXE"
for tool in xdotool import convert xdpyinfo; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup.sh installs it)"
done
command -v Xvfb >/dev/null || skip "Xvfb is not installed, so there is no X server to run the exerciser on"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/corvex-e2e.XXXXXX")"
XVFB_PID="" APP_PID=""
cleanup() {
  [[ -n "$APP_PID" ]] && kill "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# --- The command line, with no display to open -----------------------------
# cli_expect STATUS STREAM TEXT ARGS...: EXE ARGS exits with STATUS, and
# STREAM (out or err) holds TEXT while the other one is empty.
cli_expect() {
  local want="$1" stream="$2" text="$3" rc other
  shift 3
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$EXE" "$@" \
    >"$WORK/cli.out" 2>"$WORK/cli.err"
  rc=$?
  other=$([[ $stream == out ]] && echo err || echo out)
  [[ $rc == "$want" ]] || fail "$EXE $*: exit status $rc, expected $want; stderr: $(head -c 300 "$WORK/cli.err")"
  grep -qF -- "$text" "$WORK/cli.$stream" || fail "$EXE $*: std$stream lacks \"$text\": $(head -c 300 "$WORK/cli.$stream")"
  [[ ! -s "$WORK/cli.$other" ]] || fail "$EXE $*: wrote to std$other: $(head -c 300 "$WORK/cli.$other")"
}
if [[ "$MODE" == drag ]]; then
  for opt in --help -h; do
    for named in "--record FILE" "--replay SCRIPT" "--help" "--version"; do
      cli_expect 0 out "$named" "$opt"
    done
  done
  cli_expect 0 out "Corvex-Exerciser V2.0" --version
  cli_expect 2 err 'unknown option "--bogus"' --bogus
  cli_expect 2 err "usage: corvex-exerciser" --bogus
  cli_expect 2 err 'unknown option "--recrod"' --recrod x.cvx
  cli_expect 2 err "--replay takes a file" --replay
  cli_expect 2 err "usage: corvex-exerciser" --record
  echo "ok: --help, -h and --version exit 0, --bogus, --recrod and a missing file exit 2, without a display"
fi

# --- A private X server on the first free display from 90 on -------------
start_xvfb() {
  local n
  for ((n = 90 + RANDOM % 50, tries = 0; tries < 40; n++, tries++)); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do
      if ! kill -0 "$XVFB_PID" 2>/dev/null; then break; fi
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
  done
  return 1
}
start_xvfb || skip "Xvfb could not start a display: $(tail -n 3 "$WORK/xvfb.log" 2>/dev/null | tr '\n' ' ')"
unset WAYLAND_DISPLAY

# --- The exerciser --------------------------------------------------------
QT_QPA_PLATFORM=xcb "$EXE" >"$WORK/app.log" 2>&1 &
APP_PID=$!

WIN=""
for _ in $(seq 100); do
  kill -0 "$APP_PID" 2>/dev/null || fail "the exerciser exited at start-up: $(tail -n 5 "$WORK/app.log")"
  WIN="$(xdotool search --onlyvisible --name "$TITLE" 2>/dev/null | head -n 1)"
  [[ -n "$WIN" ]] && break
  sleep 0.1
done
[[ -n "$WIN" ]] || fail "no visible window named \"Corvex-Exerciser V2.0\" within 10 s"
# No window manager runs on the private display; give the window the focus
# so that it becomes the active window.
xdotool windowfocus --sync "$WIN" 2>/dev/null || true

eval "$(xdotool getwindowgeometry --shell "$WIN")"  # X, Y, WIDTH, HEIGHT
[[ "$WIDTH" == "$CLIENT_W" && "$HEIGHT" == "$CLIENT_H" ]] ||
  fail "the window is ${WIDTH}x${HEIGHT}, expected a ${CLIENT_W}x${CLIENT_H} client area"
WIN_X=$X WIN_Y=$Y
echo "window $WIN at ($WIN_X, $WIN_Y), ${WIDTH}x${HEIGHT}, on $DISPLAY"

# Screenshot of the root window, cropped to the exerciser's window.
shot() {
  import -window root "$WORK/root.png" 2>>"$WORK/import.log" || fail "import could not take a screenshot"
  convert "$WORK/root.png" -crop "${WIDTH}x${HEIGHT}+${WIN_X}+${WIN_Y}" +repage "$WORK/window.png" ||
    fail "convert could not crop the screenshot"
}
# pixels X1 Y1 X2 Y2 ...: RRGGBB of each point of the drawing area, in order.
pixels() {
  local fmt="" x y
  while (($# >= 2)); do
    x=$((PB_X + $1)) y=$((PB_Y + $2)); shift 2
    fmt+="%[hex:p{$x,$y}] "
  done
  convert "$WORK/window.png" -format "$fmt" info: | tr -s ' ' '\n' | sed '/^$/d' | cut -c1-6
}
# wait_for X Y RRGGBB: polls screenshots until that pixel shows the colour.
wait_for() {
  local got=""
  for _ in $(seq 50); do
    shot
    got="$(pixels "$1" "$2")"
    [[ "$got" == "$3" ]] && return 0
    sleep 0.1
  done
  fail "drawing-area pixel ($1, $2) is $got after 5 s, expected $3"
}
# to_screen PBX PBY: the screen point of a drawing-area point.
to_screen() { echo "$((WIN_X + PB_X + $1)) $((WIN_Y + PB_Y + $2))"; }
step() { sleep 0.15; }

# The start-up sheet: pale yellow between the grid lines.
xdotool mousemove --sync 0 0
wait_for 10 10 "$SHEET"

if [[ "$MODE" == startup ]]; then
  sleep 0.5
  shot
  cp "$WORK/window.png" "$OUT" || fail "cannot write $OUT"
  echo "start-up screenshot written to $OUT"
  exit 0
fi

# --- Press "line" (button 3): hover first, the bar presses its hot button ---
BTN=3
BX=$((WIN_X + BAR_X + BTN_BORDER + BTN * BTN_PITCH + BTN_W / 2))
BY=$((WIN_Y + BAR_Y + BTN_BORDER + BTN_H / 2))
xdotool mousemove --sync $((BX - 3)) "$BY"; step
xdotool mousemove --sync "$BX" "$BY"; step
xdotool click 1; step

# --- Drag: pressed near (100, 100), released after a last move near (300, 300).
# Points snap to the 10-pixel grid, so the line runs from (100, 100) to
# (300, 300); the bands of the earlier moves must be gone after the release.
xdotool mousemove --sync $(to_screen 103 97); step
xdotool mousedown 1; step
for p in "120 140" "150 180" "220 240" "260 270" "298 302"; do
  # shellcheck disable=SC2086
  xdotool mousemove --sync $(to_screen $p); step
done
xdotool mouseup 1; step
xdotool mousemove --sync 0 0
wait_for 110 110 "$PEN"
sleep 0.3
shot
[[ -n "$OUT" ]] && cp "$WORK/window.png" "$OUT"

# x y expected what
CHECKS=(
  "101 101 $PEN line just after its start"
  "110 110 $PEN line"
  "155 155 $PEN line"
  "250 250 $PEN line"
  "290 290 $PEN line"
  "299 299 $PEN line just before its end"
  "111 110 $SHEET right of the line"
  "110 111 $SHEET below the line"
  "99 99 $SHEET before the start"
  "301 301 $SHEET after the end"
  "305 305 $SHEET after the end"
  "0 10 $GRID grid, left edge"
  "10 0 $GRID grid, top edge"
  "600 10 $GRID grid, right edge"
  "10 500 $GRID grid, bottom edge"
  "20 30 $GRID grid, vertical line x=20"
  "30 20 $GRID grid, horizontal line y=20"
  "580 490 $GRID grid, vertical line x=580"
  "10 10 $SHEET sheet between grid lines"
  "590 490 $SHEET sheet between grid lines"
)
# The bands of the moves to (120, 140) and (150, 180) crossed these rows.
for x in 103 104 105 106 107 108; do CHECKS+=("$x 110 $SHEET earlier band erased"); done
for x in 113 114 115 116 117 118 119 121 122; do CHECKS+=("$x 130 $SHEET earlier band erased"); done

coords=()
for c in "${CHECKS[@]}"; do
  read -r x y _ <<<"$c"
  coords+=("$x" "$y")
done
mapfile -t got < <(pixels "${coords[@]}")
bad=0
for i in "${!CHECKS[@]}"; do
  read -r x y want what <<<"${CHECKS[$i]}"
  if [[ "${got[$i]:-}" != "$want" ]]; then
    echo "pixel ($x, $y) of the drawing area: got ${got[$i]:-none}, expected $want ($what)" >&2
    bad=$((bad + 1))
  fi
done
((bad == 0)) || fail "$bad of ${#CHECKS[@]} pixels differ${OUT:+; screenshot: $OUT}"
echo "ok: ${#CHECKS[@]} pixels of the line and the grid as expected"

# press_tool N: hover over button N first, then click it.
press_tool() {
  local bx=$((WIN_X + BAR_X + BTN_BORDER + $1 * BTN_PITCH + BTN_W / 2)) by=$((WIN_Y + BAR_Y + BTN_BORDER + BTN_H / 2))
  xdotool mousemove --sync $((bx - 3)) "$by"; step
  xdotool mousemove --sync "$bx" "$by"; step
  xdotool click 1; step
}
# The windows captioned as the exerciser other than its own: its message boxes.
boxes() { xdotool search --onlyvisible --name "$TITLE" 2>/dev/null | grep -vx "$WIN"; }
wait_box() {
  local b=""
  for _ in $(seq 50); do
    b="$(boxes | head -n 1)"
    [[ -n "$b" ]] && { echo "$b"; return 0; }
    sleep 0.1
  done
  return 1
}
close_box() {  # close_box WINDOW: Return on its OK button
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key Return
  for _ in $(seq 50); do
    boxes | grep -qx "$1" || return 0
    sleep 0.1
  done
  fail "the message box did not close"
}

# --- A double click: two quick Shift-clicks 3 px apart draw two dots -------
press_tool 2
xdotool keydown shift
# shellcheck disable=SC2046
xdotool mousemove --sync $(to_screen 200 150) click 1 mousemove --sync $(to_screen 203 150) click 1
xdotool keyup shift
xdotool mousemove --sync 0 0
wait_for 203 150 "$PEN"
got="$(pixels 200 150 203 150 201 150 202 150 | tr '\n' ' ')"
[[ "$got" == "$PEN $PEN $SHEET $SHEET " ]] ||
  fail "after two quick clicks at (200, 150) and (203, 150) the pixels there and between are $got"
echo "ok: both presses of a double click drew a dot"

# --- A picture that cannot be fitted, and a corner drag whose box takes the release
THIN="$WORK/thin.bmp"
convert -size 1000x1 xc:'#204060' "BMP3:$THIN" || fail "convert could not write $THIN"
press_tool 9
DIALOG=""
for _ in $(seq 50); do
  DIALOG="$(xdotool search --onlyvisible --name '^Open picture$' 2>/dev/null | head -n 1)"
  [[ -n "$DIALOG" ]] && break
  sleep 0.1
done
[[ -n "$DIALOG" ]] || fail "pressing \"picture\" opened no open dialog"
xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
xdotool type --delay 2 "$THIN"
xdotool key Return
BOX="$(wait_box)" || fail "no message box for the 1000 x 1 picture"
close_box "$BOX"
echo "ok: the picture that cannot be fitted was reported in a box captioned \"Corvex-Exerciser V2.0\""

# The corner (0, 0) is a handle: pressed there, the first move re-stretches
# the picture, which fails; the button is let go while the box is up.
xdotool mousemove --sync $(to_screen 2 1); step
xdotool mousedown 1; step
xdotool mousemove --sync $(to_screen 100 100)
BOX="$(wait_box)" || fail "no message box for the failed corner drag"
xdotool mouseup 1; step
close_box "$BOX"
for p in "200 200" "250 300" "300 350" "350 380" "400 420"; do
  # shellcheck disable=SC2086
  xdotool mousemove --sync $(to_screen $p); step
done
sleep 0.5
[[ -z "$(boxes)" ]] || fail "moves with no button held after the box opened another box"
shot
# The drag cleared the sheet; the screen shows it (no dots, no marker).
got="$(pixels 200 150 203 150 110 110 | tr '\n' ' ')"
[[ "$got" == "$GRID $SHEET $SHEET " ]] || fail "after the failed drag the screen shows $got at the old dots and line"
echo "ok: after the box the drag was over: no further box, the screen shows the drawing"

# --- Ctrl+O: a long session script shows its progress box; Escape cancels --
# wait_window NAME: the id of the visible window called NAME, within 10 s.
wait_window() {
  local w=""
  for _ in $(seq 100); do
    w="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)"
    [[ -n "$w" ]] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
# open_script FILE: Ctrl+O, and FILE typed into "Open session script".
open_script() {
  local d
  xdotool windowfocus --sync "$WIN" 2>/dev/null || true
  xdotool key ctrl+o
  d="$(wait_window '^Open session script$')" || fail "Ctrl+O opened no \"Open session script\" dialog"
  xdotool windowfocus --sync "$d" 2>/dev/null || true
  xdotool type --delay 2 "$1"
  xdotool key Return
}
# Tens of thousands of whole-sheet rectangles: seconds of drawing on any
# machine, far over the half second after which the box shows.
LONG="$WORK/long.cvx"
{
  echo "corvex-script 1"
  for ((i = 0; i < 60000; i++)); do echo "rectangle 0 0 600 500 penwidth=3 brush=#C08040"; done
} >"$LONG"
shot
before="$(pixels 300 250 10 10 | tr '\n' ' ')"
open_script "$LONG"
PROGRESS="$(wait_window '^Replaying session script$')" ||
  fail "the long replay showed no \"Replaying session script\" box"
[[ -n "$OUT" ]] && { import -window root "$WORK/progress.png" && cp "$WORK/progress.png" "${OUT%.png}-progress.png"; }
xdotool windowfocus --sync "$PROGRESS" 2>/dev/null || true
xdotool key Escape
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^Replaying session script$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^Replaying session script$' >/dev/null 2>&1 &&
  fail "Escape did not close the progress box"
sleep 0.3
shot
after="$(pixels 300 250 10 10 | tr '\n' ' ')"
[[ "$after" == "$before" ]] || fail "after Cancel the drawing shows $after, expected $before as before the replay"
echo "ok: Ctrl+O of a long script showed its progress box; Escape cancelled it and left the drawing as it was"

# A short script is drawn, as one step.
SHORT="$WORK/short.cvx"
printf 'corvex-script 1\nrectangle 100 100 400 300 brush=#2040C0\n' >"$SHORT"
open_script "$SHORT"
wait_for 250 200 2040C3  # the brush word, at level 3

# --- The close question: Cancel keeps the window, Save saves and closes ----
question() {  # Ctrl+Q, and the id of the "Save the drawing?" box
  xdotool windowfocus --sync "$WIN" 2>/dev/null || true
  xdotool key ctrl+q
  wait_box || fail "Ctrl+Q with an unsaved drawing asked nothing"
}
BOX="$(question)"
[[ -n "$OUT" ]] && { import -window root "$WORK/question.png" && cp "$WORK/question.png" "${OUT%.png}-question.png"; }
xdotool windowfocus --sync "$BOX" 2>/dev/null || true
xdotool key Escape  # Cancel
sleep 0.5
kill -0 "$APP_PID" 2>/dev/null || fail "Cancel in the close question closed the exerciser"
[[ -z "$(boxes)" ]] || fail "the close question stayed up after Cancel"
BOX="$(question)"
xdotool windowfocus --sync "$BOX" 2>/dev/null || true
xdotool key Return  # Save, the default button
SAVE="$(wait_window '^Save drawing$')" || fail "Save in the close question opened no \"Save drawing\" dialog"
xdotool windowfocus --sync "$SAVE" 2>/dev/null || true
xdotool type --delay 2 "$WORK/closed"  # no extension: the filter's, bmp
xdotool key Return
for _ in $(seq 100); do
  kill -0 "$APP_PID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$APP_PID" 2>/dev/null && fail "the exerciser did not close after the drawing was saved"
wait "$APP_PID"
rc=$?
APP_PID=""
((rc == 0)) || fail "the exerciser exited with status $rc after the close question"
[[ "$(head -c 2 "$WORK/closed.bmp" 2>/dev/null)" == BM ]] || fail "Save in the close question wrote no $WORK/closed.bmp"
echo "ok: Ctrl+Q asked \"Save the drawing?\"; Cancel kept the window, Save saved closed.bmp and closed it"
