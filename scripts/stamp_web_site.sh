#!/usr/bin/env bash
# Writes into a built site's service_worker.js the list of the site's other files, which the worker
# keeps for a visit with the network off, and the site's version: a hash of those files' names and
# bytes, so that a site changed in any of them is a new version, which replaces the old one on the
# next visit online. scripts/build_web.sh calls it; the browser tests call it on a changed site.
#
# Usage: scripts/stamp_web_site.sh SITE
set -euo pipefail
cd "$1"
worker=service_worker.js
[[ -f $worker ]] || { echo "stamp_web_site: $1 has no $worker" >&2; exit 1; }

files=()
while IFS= read -r -d '' file; do
    # The names go into the worker's script between quotes.
    [[ $file =~ ^[A-Za-z0-9._/-]+$ ]] || { echo "stamp_web_site: a file name to quote: $file" >&2; exit 1; }
    files+=("$file")
done < <(find . -type f ! -name "$worker" -printf '%P\0' | LC_ALL=C sort -z)
version=$(sha256sum "${files[@]}" | sha256sum | cut -c 1-16)
list=$(printf "'%s', " "${files[@]}")
sed -i -e "s|^const siteFiles = .*;\$|const siteFiles = [${list%, }];|" \
    -e "s|^const siteVersion = .*;\$|const siteVersion = '$version';|" "$worker"
grep -q "^const siteVersion = '$version';\$" "$worker" ||
    { echo "stamp_web_site: $worker has no line 'const siteVersion = ...;' to stamp" >&2; exit 1; }
echo "stamp_web_site: version $version of ${#files[@]} files"
