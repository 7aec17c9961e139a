// Keeps the page's files so that it loads without the network after one
// visit. The build names the cache for a hash of the files, so a new build
// installs a new cache and the old one is deleted when it takes over.
"use strict";

const kCache = "dmpsetup-@SITE_VERSION@";
const kFiles = ["./", @SITE_FILES@];

self.addEventListener("install", (event) => {
  // Checked with the server rather than taken from the browser's HTTP cache
  // as they are, which may hold files of an earlier build; files the page
  // has just loaded come back as "not modified".
  event.waitUntil(caches.open(kCache)
      .then((cache) => cache.addAll(kFiles.map((file) => new Request(file, {cache: "no-cache"}))))
      .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter((name) => name.startsWith("dmpsetup-") && name !== kCache)
          .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(kCache)
      .then((cache) => cache.match(event.request, {ignoreSearch: true}))
      .then((kept) => kept || fetch(event.request)));
});
