#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed program, checked from the outside: install_test.sh CASE BUILD_DIR VERSION
#   files     what `cmake --install` puts under a prefix
#   validate  the desktop entry and the metainfo pass their validators
#   start     first start of the installed window program: data folder, modes, no writes
#             under the prefix, the portable layout first, folders that cannot be had
#   cli       --version and --help answer without a display
#   deb       the Debian package made from the build: files, computed Depends, lintian
# Exit 77 means skipped (a tool is missing).
set -euo pipefail

CASE=$1
BUILD=$2
VERSION=$3

CMAKE=${CMAKE:-cmake}
CPACK=${CPACK:-cpack}

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
FAILED=0

fail() {
  echo "FAIL: $*" >&2
  FAILED=1
}

install_prefix() {
  "$CMAKE" --install "$BUILD" --prefix "$TMP/usr" >"$TMP/install.log" || {
    cat "$TMP/install.log" >&2
    exit 1
  }
}

APP_ID=io.github.sorvane.Sorvane

# Files every install must hold, relative to the prefix.
EXPECTED=(
  bin/sorvane
  bin/sorvane-check
  share/man/man1/sorvane.1.gz
  share/man/man1/sorvane-check.1.gz
  share/doc/sorvane/copyright
  share/doc/sorvane/changelog.gz
  share/doc/sorvane/README
  share/doc/sorvane/guide.zh_CN.html
  share/sorvane/help/guide.zh_CN.html
  share/lintian/overrides/sorvane
  lib/systemd/user/sorvane-check@.service
  lib/systemd/user/sorvane-check@.timer
  share/sorvane/skin/QQ2008.she
  share/sorvane/file/load.html
  share/sorvane/profile/baobei.data
  share/sorvane/site.json
  share/applications/$APP_ID.desktop
  share/metainfo/$APP_ID.metainfo.xml
  share/icons/hicolor/scalable/apps/$APP_ID.svg
)
ICON_SIZES=(16 32 48 64 128 256)
for s in "${ICON_SIZES[@]}"; do EXPECTED+=("share/icons/hicolor/${s}x${s}/apps/$APP_ID.png"); done

# A listing that changes when anything under the prefix is added, removed or rewritten.
listing() {
  (cd "$1" && find . -printf '%p %y %m %s %T@\n' | LC_ALL=C sort)
}

mode_of() {
  stat -c %a "$1"
}

# Starts the installed program offscreen until its start-up is done. Data and caches go
# under $TMP; the arguments go to `env` first (-u NAME, NAME=VALUE). Output in $TMP/out, $TMP/err.
start_installed() {
  mkdir -p "$TMP/home" "$TMP/run"
  chmod 700 "$TMP/run"
  local rc=0
  env "$@" HOME="$TMP/home" XDG_CONFIG_HOME="$TMP/home/.config" \
    XDG_CACHE_HOME="$TMP/home/.cache" XDG_RUNTIME_DIR="$TMP/run" QT_QPA_PLATFORM=offscreen \
    SORVANE_QUIT_AFTER_START=1 timeout 60 "$TMP/usr/bin/sorvane" >"$TMP/out" 2>"$TMP/err" || rc=$?
  if [[ $rc -ne 0 ]]; then
    fail "the installed program exited with $rc"
    cat "$TMP/err" >&2
  fi
}

case_files() {
  install_prefix
  for f in "${EXPECTED[@]}"; do
    [[ -f "$TMP/usr/$f" ]] || fail "not installed: $f"
  done
  [[ -x "$TMP/usr/bin/sorvane" ]] || fail "bin/sorvane is not executable"
  for s in "${ICON_SIZES[@]}"; do
    local png="$TMP/usr/share/icons/hicolor/${s}x${s}/apps/$APP_ID.png"
    [[ -f "$png" ]] || continue
    file -b "$png" | grep -q "PNG image data, $s x $s," || fail "icon ${s}x${s}: $(file -b "$png")"
    # The name before 1.2 still finds the icon.
    [[ $(readlink "${png%/*}/sorvane.png") == "$APP_ID.png" ]] || fail "no old-name icon at ${s}x${s}"
  done
  [[ $(readlink "$TMP/usr/share/icons/hicolor/scalable/apps/sorvane.svg") == "$APP_ID.svg" ]] ||
    fail "no old-name scalable icon"
  # The template is read-only data for everyone; the profile made from it is owner-only.
  [[ $(mode_of "$TMP/usr/share/sorvane/profile/baobei.data") == 644 ]] ||
    fail "template mode $(mode_of "$TMP/usr/share/sorvane/profile/baobei.data")"
  # Test and development tools stay out of an install.
  if find "$TMP/usr" -name 'market-sim*' -o -name '*_test' | grep -q .; then
    fail "test tools installed: $(find "$TMP/usr" -name 'market-sim*' -o -name '*_test')"
  fi
  # One menu entry, under the new id: the old one is gone, and nothing else adds a second.
  local entries
  entries=$(cd "$TMP/usr/share/applications" && ls)
  [[ $entries == "$APP_ID.desktop" ]] || fail "desktop entries: $entries"
  grep -qx 'Exec=sorvane' "$TMP/usr/share/applications/$APP_ID.desktop" ||
    fail "desktop entry does not start sorvane"
  grep -qx "Icon=$APP_ID" "$TMP/usr/share/applications/$APP_ID.desktop" ||
    fail "desktop entry does not name the icon $APP_ID"
  local metainfo="$TMP/usr/share/metainfo/$APP_ID.metainfo.xml"
  grep -q "<release version=\"$VERSION\"" "$metainfo" || fail "metainfo does not name release $VERSION"
  grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
    fail "metainfo licence: $(grep project_license "$metainfo")"
  # Software centres that know the id of the versions before 1.2 find this one.
  grep -q '<id>test.sorvane.Sorvane</id>' "$metainfo" || fail "metainfo does not replace the old id"
  case_documents
}

# The documents in the prefix: readable, in the forms Debian reads them.
case_documents() {
  local doc="$TMP/usr/share/doc/sorvane"
  [[ -L "$doc/guide.zh_CN.html" && $(readlink "$doc/guide.zh_CN.html") != /* ]] ||
    fail "the documents folder does not point to the guide with a relative link"
  cmp -s "$TMP/usr/share/doc/sorvane/guide.zh_CN.html" "$TMP/usr/share/sorvane/help/guide.zh_CN.html" ||
    fail "the guide's link does not reach the guide"
  local page
  for page in sorvane sorvane-check; do
    local man="$TMP/usr/share/man/man1/$page.1.gz"
    [[ -f $man ]] || continue
    file -b "$man" | grep -q 'max compression' || fail "$page.1.gz: $(file -b "$man")"
    zcat "$man" | grep -q "^\.TH .* \"Sorvane $VERSION\"" || fail "$page(1) does not name version $VERSION"
  done
  zcat "$doc/changelog.gz" | head -1 | grep -qx "sorvane ($VERSION) unstable; urgency=medium" ||
    fail "changelog.gz does not start with $VERSION: $(zcat "$doc/changelog.gz" | head -1)"
  grep -q '^License: GPL-3+$' "$doc/copyright" || fail "copyright names no GPL-3+"
  # Every link of the guide's table of contents reaches a heading, and no Markdown is left
  # unread (emphasis next to Chinese punctuation is easily left as raw asterisks).
  python3 - "$TMP/usr/share/sorvane/help/guide.zh_CN.html" <<'PY' || fail "the guide is not a whole page"
import re, sys, urllib.parse
page = open(sys.argv[1], encoding="utf-8").read()
ids = set(re.findall(r'id="([^"]*)"', page))
bad = ["dead link: #" + urllib.parse.unquote(h) for h in re.findall(r'href="#([^"]*)"', page)
       if urllib.parse.unquote(h) not in ids]
bad += ["raw Markdown: " + m for m in re.findall(r".{0,20}\*\*.{0,20}", page)]
if not ids:
    bad.append("no heading")
print("\n".join(bad))
sys.exit(1 if bad else 0)
PY
}

case_validate() {
  if ! command -v desktop-file-validate >/dev/null || ! command -v appstreamcli >/dev/null; then
    echo "desktop-file-validate or appstreamcli missing (desktop-file-utils, appstream)"
    exit 77
  fi
  install_prefix
  desktop-file-validate "$TMP/usr/share/applications/$APP_ID.desktop" ||
    fail "desktop-file-validate"
  appstreamcli validate --no-net "$TMP/usr/share/metainfo/$APP_ID.metainfo.xml" ||
    fail "appstreamcli validate"
  # The metainfo, its desktop entry and its icon checked together, as a software centre
  # reads them.
  appstreamcli validate-tree --no-net "$TMP" || fail "appstreamcli validate-tree"
}

case_start() {
  install_prefix
  local before
  before=$(listing "$TMP/usr")
  local template="$TMP/usr/share/sorvane/profile/baobei.data"

  # First start with XDG_DATA_HOME set, then without it (the default under HOME).
  local data
  for data in "$TMP/xdg/sorvane" "$TMP/home/.local/share/sorvane"; do
    if [[ $data == "$TMP/xdg/sorvane" ]]; then
      start_installed XDG_DATA_HOME="$TMP/xdg"
    else
      start_installed -u XDG_DATA_HOME
    fi
    [[ -s "$TMP/err" ]] && grep -q 'message box' "$TMP/err" && fail "a message at a good start: $(cat "$TMP/err")"
    [[ -f "$data/profile/baobei.data" ]] || {
      fail "no profile in $data"
      continue
    }
    [[ $(mode_of "$data") == 700 ]] || fail "$data mode $(mode_of "$data")"
    [[ $(mode_of "$data/profile") == 700 ]] || fail "$data/profile mode $(mode_of "$data/profile")"
    [[ $(mode_of "$data/profile/baobei.data") == 600 ]] ||
      fail "profile mode $(mode_of "$data/profile/baobei.data")"
    cmp -s "$template" "$data/profile/baobei.data" || fail "profile is not the template"
  done

  # A later start keeps the user's profile.
  local mine=$'<?xml version="1.0" encoding="UTF-8"?>\n<data>\n<zhanggui name="AB12345" pass="x"/>\n</data>\n'
  printf '%s' "$mine" >"$TMP/xdg/sorvane/profile/baobei.data"
  start_installed XDG_DATA_HOME="$TMP/xdg"
  [[ $(cat "$TMP/xdg/sorvane/profile/baobei.data") == "${mine%$'\n'}" ]] ||
    fail "a second start changed the profile"

  # A data folder that cannot be created (below a plain file, which stops root too): the
  # message names it and the reason, and the program still starts.
  echo x >"$TMP/plain"
  start_installed XDG_DATA_HOME="$TMP/plain/data"
  grep -q 'message box: 无法创建或写入用户资料文件夹' "$TMP/err" || fail "no message for an unusable folder"
  grep -qF "$TMP/plain/data/sorvane/" "$TMP/err" || fail "the message does not name the folder"
  grep -q 'Not a directory' "$TMP/err" || fail "the message does not give the reason"

  [[ "$(listing "$TMP/usr")" == "$before" ]] || {
    fail "the program wrote under the install prefix"
    diff <(echo "$before") <(listing "$TMP/usr") >&2 || true
  }

  # A template missing from the install: a clear message, no crash.
  mv "$template" "$TMP/template.saved"
  start_installed XDG_DATA_HOME="$TMP/xdg-no-template"
  grep -q 'message box: 找不到空白用户资料模板' "$TMP/err" || fail "no message for a missing template"
  grep -qF "$TMP/usr/share/sorvane/profile/baobei.data" "$TMP/err" ||
    fail "the message does not name the template"
  mv "$TMP/template.saved" "$template"

  # A writable profile/ beside the executable wins: nothing goes to the data home.
  mkdir -m 700 "$TMP/usr/bin/profile"
  cp "$template" "$TMP/usr/bin/profile/baobei.data"
  start_installed XDG_DATA_HOME="$TMP/xdg-portable"
  [[ -e "$TMP/xdg-portable" ]] && fail "a portable program used the data home"
  rm -rf "$TMP/usr/bin/profile"
}

case_cli() {
  install_prefix
  local out rc
  for arg in --version -v; do
    rc=0
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$TMP/usr/bin/sorvane" "$arg" 2>"$TMP/err") || rc=$?
    [[ $rc -eq 0 ]] || fail "$arg exited with $rc: $(cat "$TMP/err")"
    [[ "$out" == "sorvane $VERSION" ]] || fail "$arg printed '$out'"
  done
  for arg in --help -h; do
    rc=0
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$TMP/usr/bin/sorvane" -style x "$arg" 2>"$TMP/err") || rc=$?
    [[ $rc -eq 0 ]] || fail "$arg exited with $rc: $(cat "$TMP/err")"
    grep -q -- '--version' <<<"$out" || fail "$arg printed no option list: '$out'"
  done
  # Given nothing else, the installed programs use the installed site file and say so.
  mkdir -p "$TMP/home"
  rc=0
  out=$(env -u XDG_CONFIG_HOME -u SORVANE_SITE HOME="$TMP/home" "$TMP/usr/bin/sorvane-check" --version 2>"$TMP/err") || rc=$?
  [[ $rc -eq 0 ]] || fail "sorvane-check --version exited with $rc: $(cat "$TMP/err")"
  grep -qF "站点文件：$TMP/usr/share/sorvane/site.json" <<<"$out" || fail "sorvane-check --version printed '$out'"
  # A site file it does not understand: the window says file, key and why, and ends with 3.
  echo '{"texts": {"no_result": "x"}}' >"$TMP/bad-site.json"
  rc=0
  env HOME="$TMP/home" SORVANE_SITE="$TMP/bad-site.json" QT_QPA_PLATFORM=offscreen \
    SORVANE_QUIT_AFTER_START=1 timeout 60 "$TMP/usr/bin/sorvane" >"$TMP/out" 2>"$TMP/err" || rc=$?
  [[ $rc -eq 3 ]] || fail "a bad site file: the window exited with $rc"
  grep -q "bad-site.json.*texts.no_result" "$TMP/err" || fail "a bad site file: '$(cat "$TMP/err")'"
}

case_deb() {
  if ! command -v "$CPACK" >/dev/null || ! command -v dpkg-deb >/dev/null ||
    ! command -v dpkg-shlibdeps >/dev/null || ! command -v lintian >/dev/null; then
    echo "cpack, dpkg-deb, dpkg-shlibdeps or lintian missing (cmake, dpkg-dev, lintian)"
    exit 77
  fi
  # The test build's own tree packed as scripts/package packs its Release tree.
  (cd "$TMP" && "$CPACK" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$TMP/pkg" \
    -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$TMP/cpack.log" 2>&1) || {
    cat "$TMP/cpack.log" >&2
    exit 1
  }
  local debs=("$TMP"/pkg/sorvane_"$VERSION"_*.deb)
  [[ -f "${debs[0]}" ]] || {
    fail "no sorvane_${VERSION}_*.deb: $(ls "$TMP/pkg")"
    exit 1
  }
  local deb=${debs[0]}
  dpkg-deb -c "$deb" | awk '{print $6}' >"$TMP/contents"
  for f in "${EXPECTED[@]}"; do
    grep -qx "./usr/$f" "$TMP/contents" || fail "not in the package: /usr/$f"
  done
  grep -v '^\./usr/' "$TMP/contents" | grep -vx './' | grep . && fail "files outside /usr"
  [[ $(dpkg-deb -f "$deb" Package) == sorvane ]] || fail "package name $(dpkg-deb -f "$deb" Package)"
  [[ $(dpkg-deb -f "$deb" Version) == "$VERSION" ]] || fail "version $(dpkg-deb -f "$deb" Version)"
  [[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "no maintainer"
  [[ -n $(dpkg-deb -f "$deb" Section) ]] || fail "no section"
  # Computed from what the program links, with versions.
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for lib in libqt6widgets6 libqt6gui6 libqt6core6 'libcurl4[^ ,]*' libc6; do
    grep -Eq "(^|, )$lib \(>= " <<<"$depends" || fail "Depends lacks $lib: $depends"
  done
  # Debian's own judgement of the package: no error, and every warning either mended or
  # overridden with its reason (docs/package/lintian-overrides, installed in the package).
  lintian_check "$deb"
}

lintian_check() {
  local rc=0
  lintian --fail-on error,warning --display-info "$1" >"$TMP/lintian.log" 2>&1 || rc=$?
  grep -v 'running with root privileges' "$TMP/lintian.log" || true
  [[ $rc -eq 0 ]] || fail "lintian found errors or warnings (exit $rc)"
}

"case_$CASE"
if [[ $FAILED -ne 0 ]]; then
  echo "$CASE: failed"
  exit 1
fi
echo "$CASE: passed"
