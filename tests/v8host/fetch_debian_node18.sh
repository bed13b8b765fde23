#!/bin/sh
# Fetches Debian 12's own node (18, the node a fresh Debian 12 machine has) into DIR once, with a
# wrapper DIR/node that finds its library. Fails with the reason when it cannot.
set -u
dir="$1"
if [ -x "$dir/node" ] && "$dir/node" -e 'process.exit(process.version.startsWith("v18.") ? 0 : 1)' 2>/dev/null; then
  exit 0
fi
fail() { echo "cannot prepare Debian's node 18: $*" >&2; exit 1; }
command -v apt-get >/dev/null 2>&1 || fail "apt-get is missing (a Debian machine is needed)"
# Debian's node 18 reads these built-in modules from /usr/share/nodejs, wherever node itself is.
for m in acorn cjs-module-lexer undici; do
  [ -d "/usr/share/nodejs/$m" ] || fail "/usr/share/nodejs/$m is missing: install node-acorn node-cjs-module-lexer node-undici (bash scripts/setup does)"
done
version=$(apt-cache madison nodejs 2>/dev/null | awk -F'|' '{gsub(/ /, "", $2); print $2}' | grep '^18\.' | head -n 1)
[ -n "$version" ] || fail "no nodejs 18 in the apt sources (run apt-get update; the sources must be Debian 12's)"
work="$dir.part"
rm -rf "$work" && mkdir -p "$work" || fail "cannot create $work"
( cd "$work" && apt-get download "nodejs=$version" "libnode108=$version" >download.log 2>&1 ) ||
  fail "apt-get download nodejs=$version libnode108=$version failed: $(tail -n 1 "$work/download.log")"
for deb in "$work"/*.deb; do dpkg -x "$deb" "$work/root" || fail "dpkg -x $deb failed"; done
lib=$(find "$work/root" -name 'libnode.so.108' | head -n 1)
[ -n "$lib" ] && [ -x "$work/root/usr/bin/nodejs" ] || fail "the packages hold no usr/bin/nodejs and libnode.so.108"
rm -rf "$dir"
mv "$work" "$dir" || fail "cannot move $work to $dir"
libdir=$(dirname "$dir${lib#"$work"}")
cat > "$dir/node" <<WRAPPER
#!/bin/sh
LD_LIBRARY_PATH="$libdir" exec "$dir/root/usr/bin/nodejs" "\$@"
WRAPPER
chmod +x "$dir/node"
"$dir/node" -e 'process.exit(process.version.startsWith("v18.") ? 0 : 1)' ||
  fail "$dir/node does not run (missing libraries? $(LD_LIBRARY_PATH="$libdir" ldd "$dir/root/usr/bin/nodejs" 2>&1 | grep 'not found' | head -n 3))"
echo "Debian's node $("$dir/node" --version) is in $dir"
