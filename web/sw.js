// SPDX-License-Identifier: GPL-3.0-or-later
// The course's service worker: every file of the site in one cache, so that
// after one visit the course opens with no network, and can be added to the
// home screen. The build writes the site's version (a digest of all its
// files) and the list of files below; a new build is a new worker with a
// cache of its own, which replaces the old one on the next visit.
'use strict';

const kVersion = '@TRIG_SITE_VERSION@';
const kFiles = [@TRIG_SITE_FILES@];
const kPrefix = 'trig ' + self.registration.scope + ' ';
const kCache = kPrefix + kVersion;

self.addEventListener('install', (event) => {
  // Straight from the server, past any copy the browser's own cache holds.
  event.waitUntil(caches.open(kCache)
                      .then((cache) => cache.addAll(kFiles.map((f) => new Request(f, { cache: 'reload' }))))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((n) => n.startsWith(kPrefix) && n !== kCache)
                                                       .map((n) => caches.delete(n))))
                      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(kCache)
                        .then((cache) => cache.match(request, { ignoreSearch: true }))
                        .then((hit) => hit || fetch(request)));
});
