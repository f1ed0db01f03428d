# Shared helpers of the scripts: logging, installing missing Debian packages, the
# Japanese locale, a private Xvfb and a private Wine prefix. Sourced, not run.

TW_REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

tw_log() { printf '[tapewright] %s\n' "$*"; }
tw_die() { printf '[tapewright] error: %s\n' "$*" >&2; exit 1; }

# At exit, however it comes: end what we started, and name the stage that failed
# (a script sets TW_STAGE as it goes).
tw_on_exit() {
  local rc=$?
  tw_cleanup
  if (( rc != 0 )) && [[ -n ${TW_STAGE:-} ]]; then
    printf '[tapewright] FAILED (exit status %d) in: %s\n' "$rc" "$TW_STAGE" >&2
  fi
}
trap tw_on_exit EXIT
trap 'exit 130' INT TERM

# How a command runs as root: directly as root, through sudo for another user when
# sudo is there; otherwise tw_as_root says exactly what to run and stops.
tw_as_root() {
  if (( EUID == 0 )); then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    tw_die "this needs root and there is no sudo here; run as root: $*"
  fi
}

tw_apt() {
  tw_as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 -q "$@" </dev/null
}

# tw_missing_packages PKG...: prints the packages dpkg does not list as installed.
tw_missing_packages() {
  local pkg status
  for pkg in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)
    [[ $status == ii* ]] || printf '%s\n' "$pkg"
  done
}

# tw_install_packages PKG...: installs, as root through apt, those that are missing.
tw_install_packages() {
  command -v dpkg-query >/dev/null || tw_die "dpkg-query not found: these scripts need Debian 12 (or a close relative)"
  local missing
  mapfile -t missing < <(tw_missing_packages "$@")
  if (( ${#missing[@]} == 0 )); then
    if (( $# == 1 )); then tw_log "the needed package $1 is installed"; else tw_log "all $# needed packages are installed"; fi
    return 0
  fi
  tw_log "missing packages: ${missing[*]}"
  if (( EUID != 0 )) && ! command -v sudo >/dev/null; then
    tw_die "cannot install them without root, and there is no sudo here; as root run: apt-get install ${missing[*]} (for wine32:i386 first: dpkg --add-architecture i386 && apt-get update)"
  fi
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
     ! dpkg --print-foreign-architectures | grep -qx i386; then
    tw_log "adding the i386 architecture (for wine32:i386)"
    tw_as_root dpkg --add-architecture i386 || tw_die "dpkg --add-architecture i386 failed"
  fi
  tw_log "running apt-get update"
  tw_apt update || tw_die "apt-get update failed (network or sources.list?)"
  tw_log "installing: ${missing[*]}"
  tw_apt install -y "${missing[@]}" || tw_die "apt-get install failed for: ${missing[*]}"
  mapfile -t missing < <(tw_missing_packages "$@")
  (( ${#missing[@]} == 0 )) || tw_die "still missing after apt-get install: ${missing[*]}"
  tw_log "installed"
}

# tw_ensure_locale NAME: generates the locale NAME (for instance ja_JP.UTF-8) unless it
# exists. Wine takes the ANSI code page from the locale: ja_JP.UTF-8 gives 932. The
# package locales must be installed.
tw_ensure_locale() {
  local name=$1 pattern
  pattern=$(printf '%s' "${name%%.*}" | sed 's/\./\\./g')
  if locale -a 2>/dev/null | grep -qix "${pattern}\.utf-\?8"; then return 0; fi
  if (( EUID != 0 )) && ! command -v sudo >/dev/null; then
    tw_log "note: locale $name is not generated (needs root); relying on LC_ALL"
    return 0
  fi
  tw_log "generating the locale $name"
  if grep -q "^# *$name UTF-8" /etc/locale.gen 2>/dev/null; then
    tw_as_root sed -i "s/^# *$name UTF-8/$name UTF-8/" /etc/locale.gen
  elif ! grep -q "^$name UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "$name UTF-8" | tw_as_root tee -a /etc/locale.gen >/dev/null
  fi
  tw_as_root locale-gen </dev/null >/dev/null || tw_die "locale-gen failed"
}

# The program's texts are CP932, and the window tests run under code page 932.
tw_ensure_japanese_locale() { tw_ensure_locale ja_JP.UTF-8; }

# The environment every Wine run gets: Japanese locale (ANSI code page 932), quiet
# debug channels, and no Mono/Gecko installer dialogs that would wait for a click.
tw_wine_env() {
  export WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
  export WINEDLLOVERRIDES="mscoree=;mshtml="
}

# tw_start_xvfb: starts an Xvfb on a free display and exports DISPLAY; tw_cleanup ends it.
tw_start_xvfb() {
  local fdfile pid deadline
  fdfile=$(mktemp)
  # A session of its own: Ctrl+C in the terminal must not end the display under Wine's
  # windows; tw_cleanup ends it after them.
  setsid Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$fdfile" >/dev/null 2>&1 </dev/null &
  pid=$!
  TW_XVFB_PID=$pid
  deadline=$((SECONDS + 30))
  until [[ -s $fdfile ]]; do
    kill -0 "$pid" 2>/dev/null || tw_die "Xvfb failed to start"
    (( SECONDS < deadline )) || tw_die "Xvfb did not report its display within 30 s"
    sleep 0.1
  done
  export DISPLAY=":$(tr -dc 0-9 <"$fdfile")"
  rm -f "$fdfile"
  until xdpyinfo >/dev/null 2>&1; do
    (( SECONDS < deadline )) || tw_die "Xvfb on $DISPLAY does not answer"
    sleep 0.1
  done
  tw_log "Xvfb running on DISPLAY=$DISPLAY (pid $pid)"
}

# tw_cleanup: ends our private Xvfb and what Wine ran on it (the wineserver of each
# prefix we used).
tw_cleanup() {
  local prefix
  if [[ -n ${TW_XVFB_PID:-} ]]; then
    for prefix in "${TW_WINE_PREFIXES[@]}"; do
      WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
      # Until it is gone, so that no Wine process still holds the display when it ends.
      WINEPREFIX=$prefix timeout 30 wineserver -w 2>/dev/null || true
    done
    kill "$TW_XVFB_PID" 2>/dev/null || true
    wait "$TW_XVFB_PID" 2>/dev/null || true
    TW_XVFB_PID=
  fi
}

# tw_make_wine_prefix DIR LOCALE: makes (once) a 32-bit-capable Wine prefix of our own
# under LOCALE, for instance en_US.UTF-8. A prefix keeps the locale it was made in (one
# made under ja_JP and run under en_US draws boxes for Japanese), so each locale has its
# own; the marker file records the locale.
TW_WINE_PREFIXES=()
tw_make_wine_prefix() {
  local dir=$1 locale=$2 marker made
  marker=$dir/.tapewright-ready
  if [[ -e $dir && ! -O $dir ]]; then
    tw_die "Wine prefix $dir belongs to another user; remove it or name another one"
  fi
  TW_WINE_PREFIXES+=("$dir")
  if [[ -f $marker ]]; then
    made=$(cat "$marker")
    if [[ -n $made && $made != "$locale" ]]; then
      tw_log "note: the Wine prefix $dir was made under $made, not $locale; remove it to have it made anew"
    fi
    return 0
  fi
  # Never removed: the prefix may be one the user named, with their own programs in it.
  tw_log "setting up the Wine prefix $dir under $locale (once, about 20 s)"
  mkdir -p "$(dirname "$dir")"
  WINEPREFIX=$dir LANG=$locale LC_ALL=$locale timeout 300 wineboot -i </dev/null >/dev/null 2>&1 ||
    tw_die "wineboot -i failed for $dir"
  WINEPREFIX=$dir timeout 120 wineserver -w || true
  printf '%s\n' "$locale" >"$marker"
}

# tw_wine_prefix DIR: makes (once) a prefix under the current LANG and exports it.
tw_wine_prefix() {
  tw_make_wine_prefix "$1" "${LANG:-C}"
  export WINEPREFIX=$1
}

# tw_no_aslr: prints the command prefix that runs a program without address-space
# randomisation (ThreadSanitizer cannot map its shadow under high mmap entropy).
tw_no_aslr() {
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    printf '%s\n' setarch "$(uname -m)" -R
  fi
}
