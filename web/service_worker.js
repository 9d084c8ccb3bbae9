// The site's service worker: it keeps every file of the site, the engine's script and WebAssembly
// among them, in a cache of the site's version, so that a page visited once opens and computes
// with the network off. scripts/stamp_web_site.sh writes the files and the version (a hash of
// them all) below when the site is built, so a site changed in any byte is a new worker: the
// browser fetches it on the next visit online, and it keeps the new files whole before it takes
// the old one's place and deletes the old cache.
//
// The network comes first, the cache only when the network fails: a visit online gets the site
// as the server has it, every file of one version, and never a page of one version with an
// engine of another.
'use strict';

const siteFiles = [];
const siteVersion = 'unstamped';

// Other sites of the same origin, in other folders, keep their own caches.
const scope = new URL(self.registration.scope);
const cachePrefix = `lottery-study ${scope.pathname} `;
const cacheName = cachePrefix + siteVersion;

self.addEventListener('install', (event) => {
    event.waitUntil(
        caches
            .open(cacheName)
            // From the server: the browser's HTTP cache may hold files of the version before.
            .then((cache) =>
                cache.addAll(siteFiles.map((name) => new Request(name, { cache: 'reload' }))),
            )
            .then(() => self.skipWaiting()),
    );
});

self.addEventListener('activate', (event) => {
    event.waitUntil(
        caches
            .keys()
            .then((names) =>
                Promise.all(
                    names
                        .filter((name) => name.startsWith(cachePrefix) && name !== cacheName)
                        .map((name) => caches.delete(name)),
                ),
            )
            .then(() => self.clients.claim()),
    );
});

// What the cache holds for a request: the page is index.html whatever the settings in its address
// (index.html?tickets=100, or the folder itself).
function cached(request) {
    const url = new URL(request.url);
    const page =
        request.mode === 'navigate' &&
        (url.pathname === scope.pathname || url.pathname === `${scope.pathname}index.html`);
    return caches.open(cacheName).then((cache) => cache.match(page ? 'index.html' : request));
}

self.addEventListener('fetch', (event) => {
    if (event.request.method !== 'GET') return;
    event.respondWith(
        fetch(event.request).catch((failure) =>
            cached(event.request).then((response) => {
                if (!response) throw failure;
                return response;
            }),
        ),
    );
});
