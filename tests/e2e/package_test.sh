#!/usr/bin/env bash
# The Debian package, built from a build folder with CPack: what it holds,
# what Debian's checkers say of it, and that it works unpacked. As root it
# is also installed on this machine, run from the PATH and removed again,
# leaving nothing behind.
#
# usage: tests/e2e/package_test.sh BUILD-FOLDER
set -euo pipefail
trap 'echo "package_test.sh: stopped at line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR
build=$(cd "$1" && pwd)
cd "$(dirname "$0")/../.."

passes=0 failures=0
ok() {
  printf 'ok      %s\n' "$1"
  passes=$((passes + 1))
}
failed() {
  printf 'FAILED  %s\n' "$1"
  failures=$((failures + 1))
}
# check WHAT COMMAND...: passes when the command does.
check() {
  local what=$1
  shift
  local out
  if out=$("$@" 2>&1); then ok "$what"; else failed "$what"; printf '%s\n' "$out" | sed 's/^/        /'; fi
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
appstream_id=$(sed -n 's/^SLINGSHOT_APPSTREAM_ID:STRING=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$build/slingshot_${version}_${arch}.deb"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

rm -f "$build"/slingshot_*.deb
(cd "$build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; exit 1; }
check "cpack -G DEB gives slingshot_${version}_${arch}.deb" test -f "$deb"
[[ -f $deb ]] || exit 1

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/contents"
want=(
  /usr/bin/slingshot /usr/bin/slingshot-render
  /usr/share/applications/slingshot.desktop
  /usr/share/icons/hicolor/scalable/apps/slingshot.svg
  /usr/share/man/man1/slingshot.1.gz /usr/share/man/man1/slingshot-render.1.gz
  "/usr/share/metainfo/$appstream_id.metainfo.xml"
  /usr/share/doc/slingshot/copyright /usr/share/doc/slingshot/changelog.gz
)
for size in 16 22 24 32 48 64 128 256 512; do want+=("/usr/share/icons/hicolor/${size}x$size/apps/slingshot.png"); done
missing=()
for f in "${want[@]}"; do grep -qxF "$f" "$scratch/contents" || missing+=("$f"); done
check "it holds both programs, the entry, the icons, the manual pages, the metadata" test ${#missing[@]} -eq 0
((${#missing[@]} == 0)) || printf '        missing: %s\n' "${missing[@]}"

# Every library the programs load comes from a package the package depends on.
dpkg-deb -x "$deb" "$scratch/root"
depends=$(dpkg-deb -f "$deb" Depends)
depended=" $(sed 's/([^)]*)//g; s/[|,]/ /g' <<<"$depends" | tr -s ' ') "
# The package that holds a library, by its path as ldconfig knows it or as
# its link resolves (with /usr merged, dpkg may know either).
owner_of() {
  local path=$1 p owner
  for p in "$path" "$(readlink -f "$path")" "${path#/usr}" "$(readlink -f "$path" | sed 's|^/usr||')"; do
    owner=$(dpkg -S "$p" 2>/dev/null | head -n 1 | cut -d: -f1)
    [[ -n $owner ]] && { echo "$owner"; return 0; }
  done
  return 1
}
# ldconfig is in /sbin, which a user's PATH may leave out.
ldconfig=$(command -v ldconfig || echo /sbin/ldconfig)
unmet=()
for lib in $(objdump -p "$scratch/root/usr/bin/slingshot" "$scratch/root/usr/bin/slingshot-render" |
  awk '/NEEDED/ {print $2}' | sort -u); do
  # awk reads all of ldconfig's list: stopping early would kill ldconfig with
  # SIGPIPE, and under pipefail that fails the assignment.
  path=$("$ldconfig" -p | awk -v lib="$lib" '$1 == lib && !found {print $NF; found = 1}')
  owner=$( [[ -n $path ]] && owner_of "$path" || true)
  [[ -n $owner && $depended == *" $owner "* ]] || unmet+=("$lib (${owner:-no package found})")
done
check "Depends names the package of every library loaded: $depends" test ${#unmet[@]} -eq 0
((${#unmet[@]} == 0)) || printf '        not in Depends: %s\n' "${unmet[@]}"

recommends=$(dpkg-deb -f "$deb" Recommends)
check "Recommends libdecor's plugin, for a title bar under Wayland: $recommends" \
  test "$recommends" = libdecor-0-plugin-1-cairo

metainfo_version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$scratch/root/usr/share/metainfo/$appstream_id.metainfo.xml" | head -n 1)
changelog_version=$(zcat "$scratch/root/usr/share/doc/slingshot/changelog.gz" | sed -n '1s/^slingshot (\([^)]*\)).*/\1/p')
check "the metadata's release and the changelog are version $version" \
  test "$metainfo_version $changelog_version" = "$version $version"

check "desktop-file-validate" desktop-file-validate "$scratch/root/usr/share/applications/slingshot.desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$scratch/root/usr/share/metainfo/$appstream_id.metainfo.xml"
man_warnings() {
  local page out
  for page in "$scratch"/root/usr/share/man/man1/*.1.gz; do
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [[ -z $out ]] || { echo "$page: $out"; return 1; }
  done
}
check "the manual pages format without a warning" man_warnings
# Errors and warnings fail; lintian's notes for information do not.
check "lintian: no error or warning" lintian --fail-on error,warning "$deb"

unpacked_version() { test "$("$scratch/root/usr/bin/slingshot" --version)" = "slingshot $version"; }
check "unpacked, slingshot --version says $version" unpacked_version
unpacked_render() {
  "$scratch/root/usr/bin/slingshot-render" "$scratch/report.png" Return Return Return Return space && test -s "$scratch/report.png"
}
check "unpacked, slingshot-render draws the report" unpacked_render

already_installed() { [[ $(dpkg-query -W -f='${Status}' slingshot 2>/dev/null) == *" installed" ]]; }
if [[ $(id -u) -eq 0 ]]; then
  # Installed on this machine, one check at a time: other worktrees on the
  # same machine may be running this too.
  exec 9>/tmp/slingshot-package-test.lock
  flock 9
  if already_installed; then
    # A copy the machine's owner installed is theirs: neither replaced nor removed.
    echo "(slingshot is installed on this machine already: the package is not installed and removed again)"
  else
    apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@" </dev/null; }
    check "apt-get install of the package" apt_get install "$deb"
    installed_version() { test "$(env -i PATH=/usr/local/bin:/usr/bin:/bin slingshot --version)" = "slingshot $version"; }
    check "slingshot --version from the PATH" installed_version
    check "man finds slingshot(1) and slingshot-render(1)" man -w slingshot slingshot-render
    dpkg -L slingshot >"$scratch/installed" 2>/dev/null || true
    check "apt-get remove of the package" apt_get remove slingshot
    left_behind() {
      local f left=()
      while read -r f; do
        [[ -e $f && ! -d $f ]] && left+=("$f")
      done <"$scratch/installed"
      ! already_installed || left+=("the package itself")
      command -v slingshot >/dev/null && left+=("$(command -v slingshot)")
      ((${#left[@]} == 0)) || { printf 'left: %s\n' "${left[@]}"; return 1; }
    }
    check "nothing of it is left once removed" left_behind
  fi
  flock -u 9
else
  echo "(not root: the package is not installed on this machine)"
fi

echo "$passes passed, $failures failed"
((failures == 0))
