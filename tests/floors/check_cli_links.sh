#!/bin/sh
# moheng-cli stands on the workbenches' cores and the foundation only: no widget library, and none
# of the services, the skins, the window or the resource pack.
set -u
cli="$1"
status=0
dynamic=$(readelf -d "$cli") || { echo "cannot read $cli"; exit 1; }
if printf '%s\n' "$dynamic" | grep -E 'NEEDED.*(Qt6Widgets|Qt6Gui|qscintilla)'; then
  echo "FAIL: $cli needs a widget library"
  status=1
fi
symbols=$(nm -C "$cli") || { echo "cannot list the symbols of $cli"; exit 1; }
for s in QWidget app::BasicServices app::SkinService app::MainWindow qInitResources_skin_catalogue \
         qInitResources_plugin_skin qInitResources_resource_pack; do
  if printf '%s\n' "$symbols" | grep -q -F "$s"; then
    echo "FAIL: $cli carries $s"
    status=1
  fi
done
exit $status
