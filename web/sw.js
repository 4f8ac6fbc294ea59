// SPDX-License-Identifier: GPL-3.0-or-later
// The course's service worker: every file the course uses, the booklet
// included, in one cache, so that after one visit the course and its
// booklet open with no network, and the course can be added to the home
// screen. The single-file copy (trig-single.html) is for opening from disk
// and is not kept.
//
// The page registers the worker only once it has shown its first frame, so
// the files the page has just loaded are in the browser's HTTP cache by
// then: the worker asks for them with `no-cache`, which revalidates that
// copy (an unchanged file comes back as a bodiless 304) instead of
// downloading it again. Only what the page has not loaded itself, the
// booklet, comes over the network, once.
//
// The build writes the site's version (a digest of all its files) and the
// list of files below; a new build is a new worker with a cache of its own,
// which replaces the old one on the next visit.
'use strict';

const kVersion = '@TRIG_SITE_VERSION@';
const kFiles = [@TRIG_SITE_FILES@];
const kPrefix = 'trig ' + self.registration.scope + ' ';
const kCache = kPrefix + kVersion;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache)
                      .then((cache) => cache.addAll(kFiles.map((f) => new Request(f, { cache: 'no-cache' }))))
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
