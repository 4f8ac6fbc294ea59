// SPDX-License-Identifier: GPL-3.0-or-later
// The browser tests' web server and browser: a static server of the site on
// loopback that serves as an ordinary one does and counts what it sends,
// and Debian's Chromium on PATH.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');

const kTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
                 '.wasm': 'application/wasm', '.data': 'application/octet-stream',
                 '.webmanifest': 'application/manifest+json', '.png': 'image/png',
                 '.txt': 'text/plain; charset=utf-8' };

// gzip at its strongest, as the tests' size figures count it.
const gzip = (bytes) => zlib.gzipSync(bytes, { level: 9 });

// A static server of `root` on loopback, as an ordinary one serves: gzip
// where the browser takes it, an ETag, and `no-cache`, so that the browser
// keeps what it loads and asks whether it changed before using it again.
// `server.requests` and `server.asked` count what it was asked for,
// `server.sent` the bodies it sent (path, status) and `server.bytesSent()`
// every byte it wrote, headers included.
function serve(root) {
  const server = http.createServer((req, res) => {
    server.requests++;
    server.asked.push(req.url);
    const name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    const file = path.join(root, path.normalize(name === '/' ? '/index.html' : name));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    const stat = fs.statSync(file);
    const headers = { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                      'Cache-Control': 'no-cache', ETag: `"${stat.size}-${stat.mtimeMs}"`, Vary: 'Accept-Encoding' };
    if (req.headers['if-none-match'] === headers.ETag) {
      server.sent.push({ name, status: 304 });
      res.writeHead(304, headers).end();
      return;
    }
    let body = fs.readFileSync(file);
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      body = gzip(body);
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    server.sent.push({ name, status: 200 });
    res.writeHead(200, headers).end(body);
  });
  server.requests = 0;
  server.asked = [];
  server.sent = [];
  const sockets = new Set();
  server.on('connection', (socket) => sockets.add(socket));
  server.bytesSent = () => [...sockets].reduce((n, socket) => n + socket.bytesWritten, 0);
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function chromiumOnPath() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  throw new Error('no chromium on PATH (scripts/install-deps.sh --test installs it)');
}

module.exports = { chromiumOnPath, gzip, serve };
