# Shared by the packaging tests: a check that reports itself, and the checks of an installed
# tree, which the install test and the package test both run. Sourced, not run.

failures=0

# check NAME COMMAND...: runs COMMAND, prints "ok NAME" or "FAIL NAME" with its output.
check()
{
  local name=$1 output
  shift
  if output=$("$@" 2>&1); then
    echo "ok   $name"
  else
    echo "FAIL $name"
    [ -n "$output" ] && sed 's/^/     /' <<<"$output"
    failures=$((failures + 1))
  fi
}

finish()
{
  echo "$failures failed"
  [ "$failures" -eq 0 ]
}

# The files under ROOT, relative to it, sorted, as lines.
files_under()
{
  (cd "$1" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort
}

# same_file_list ROOT LIST: exactly the files of LIST (comments and blank lines aside).
same_file_list()
{
  diff -u <(grep -v -e '^#' -e '^$' "$2" | LC_ALL=C sort) <(files_under "$1")
}

# version_is PROGRAM VERSION: the first line of --version names the program and the version.
version_is()
{
  local line
  line=$("$1" --version | head -n 1)
  [ "$line" = "$(basename "$1") $2" ] || { echo "--version said: $line"; return 1; }
}

# Options that --help lists: each at the start of a help line, long and short.
help_options()
{
  "$1" --help | grep -oE '^ +(-[[:alnum:]], )?--[[:alnum:]][[:alnum:]-]*' | grep -oE -- '-+[[:alnum:]][[:alnum:]-]*'
}

# The man page as plain ASCII text, one paragraph a line; groff's warnings on stderr.
man_text()
{
  LC_ALL=C MANWIDTH=400 man --warnings --nh --nj -E ascii -l "$1" | col -b
}

# page_renders PAGE: man renders it, without warnings, with a NAME and a SYNOPSIS.
page_renders()
{
  local text warnings
  warnings=$( { man_text "$1" >/dev/null; } 2>&1)
  [ -z "$warnings" ] || { echo "$warnings"; return 1; }
  text=$(man_text "$1")
  grep -q '^NAME' <<<"$text" && grep -q '^SYNOPSIS' <<<"$text" || { echo "$text"; return 1; }
}

# page_has_every_option PROGRAM PAGE
page_has_every_option()
{
  local text option missing=0
  text=$(man_text "$2")
  for option in $(help_options "$1"); do
    grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|\$)" <<<"$text" ||
      { echo "$option is in --help but not in $2"; missing=1; }
  done
  return $missing
}

# icon_size FILE SIZE
icon_size()
{
  file "$1" | grep -q "PNG image data, $2 x $2," || { file "$1"; return 1; }
}

# no_display_names_reader VEVOZI: without a display, one line on stderr naming vevozi-read,
# nothing on stdout, exit status 1.
no_display_names_reader()
{
  local status=0 err out
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1" 2>"$tmp/no-display.err") || status=$?
  err=$(cat "$tmp/no-display.err")
  [ "$status" -eq 1 ] && [ -z "$out" ] && [ "$(wc -l <"$tmp/no-display.err")" -eq 1 ] &&
    grep -q 'vevozi-read' <<<"$err" || { echo "status $status, stdout '$out', stderr '$err'"; return 1; }
}

# check_installed_tree PREFIX VERSION FILE_LIST
check_installed_tree()
{
  local prefix=$1 version=$2 list=$3 program size
  check "every file in its place" same_file_list "$prefix" "$list"
  for program in vevozi vevozi-read vevozi-sim; do
    check "$program --version" version_is "$prefix/bin/$program" "$version"
    check "$program man page renders" page_renders "$prefix/share/man/man1/$program.1.gz"
    check "$program man page has every option of --help" \
      page_has_every_option "$prefix/bin/$program" "$prefix/share/man/man1/$program.1.gz"
  done
  check "vevozi without a display names vevozi-read" no_display_names_reader "$prefix/bin/vevozi"
  check "desktop entry validates" desktop-file-validate "$prefix/share/applications/vevozi.desktop"
  check "AppStream metadata validates" appstreamcli validate --no-net --pedantic --explain \
    "$prefix/share/metainfo/io.github.vevozi.vevozi.metainfo.xml"
  check "AppStream release is the version" \
    grep -q "<release version=\"$version\"" "$prefix/share/metainfo/io.github.vevozi.vevozi.metainfo.xml"
  for size in 16 32 48 64 128 256; do
    check "icon ${size}x$size" icon_size "$prefix/share/icons/hicolor/${size}x$size/apps/vevozi.png" "$size"
  done
  check "scalable icon is SVG" grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/vevozi.svg"
  check "copyright carries the MIT licence" grep -q '^License: Expat' "$prefix/share/doc/vevozi/copyright"
}
