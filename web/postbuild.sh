#!/usr/bin/env bash
# Finishes build/web after the game and the page files are in it: makes the icons, takes the
# build tools back out of the served folder, and stamps the service worker with a hash of the
# files it keeps offline, so players get a new build as a whole on their next start.
set -euo pipefail
out=${1:?usage: web/postbuild.sh BUILD_WEB_DIR}
here=$(cd "$(dirname "$0")" && pwd)

for f in index.html loader.js style.css manifest.webmanifest sw.js towertint.js towertint.wasm towertint.data; do
  if [ ! -f "$out/$f" ]; then
    echo "postbuild: $out/$f is missing" >&2
    exit 1
  fi
done

"$here/make-icons.sh" "$out"
rm -f "$out/serve.mjs" "$out/icons.mjs" "$out/make-icons.sh" "$out/postbuild.sh"

# The hash covers every file the service worker keeps (its own list), sw.js itself as written in web/.
build=$(cd "$out" && cat index.html loader.js style.css manifest.webmanifest towertint.js towertint.wasm \
  towertint.data icons/icon-192.png icons/icon-512.png "$here/sw.js" | sha256sum | cut -c1-16)
sed "s/^const BUILD = '[^']*';/const BUILD = '$build';/" "$here/sw.js" >"$out/sw.js.new"
grep -q "^const BUILD = '$build';" "$out/sw.js.new" || { echo "postbuild: could not stamp sw.js" >&2; exit 1; }
mv "$out/sw.js.new" "$out/sw.js"
echo "postbuild: $out ready (build $build)"
