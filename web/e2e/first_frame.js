// SPDX-License-Identifier: GPL-3.0-or-later
// How soon the course shows its first frame on a slow phone, by hand (not
// part of the suite: it takes a minute and its figures depend on the
// machine):
//   node web/e2e/first_frame.js [SITE_DIR] [ROUNDS]
// Debian's Chromium with its processor slowed down four times and the
// network of DevTools' "Slow 4G" profile (562.5 ms latency, 180 kB/s down,
// 84 kB/s up), against the site on a loopback server that gzips. For each
// round, a first visit in a fresh profile and, once the service worker has
// kept every file, a repeat visit; it prints the milliseconds from the
// start of navigation to the first frame on the canvas, each round's and
// the median.
'use strict';

const path = require('node:path');
const { chromium } = require('playwright-core');
const { chromiumOnPath, serve } = require('./serve.js');

const siteDir = path.resolve(process.argv[2] || path.join(__dirname, '../../build-web/site'));
const rounds = Number(process.argv[3] || 3);

const kSlow4g = { offline: false, latency: 562.5, downloadThroughput: 180000, uploadThroughput: 84375 };

async function slowPage(context) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', kSlow4g);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  return page;
}

async function firstFrame(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.trigPage && trigPage.firstFrameAt !== null, null,
                             { timeout: 120000, polling: 20 });
  return page.evaluate(() => trigPage.firstFrameAt);
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

(async () => {
  const server = await serve(siteDir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({ executablePath: chromiumOnPath(), headless: true,
                                          args: ['--disable-gpu', '--no-first-run'] });
  const first = [];
  const repeat = [];
  try {
    for (let round = 0; round < rounds; ++round) {
      const context = await browser.newContext({ viewport: { width: 393, height: 851 }, deviceScaleFactor: 2.75,
                                                 isMobile: true, hasTouch: true });
      const visit = await slowPage(context);
      first.push(await firstFrame(visit, url));
      // The worker keeps everything, the booklet too, before it takes over.
      await visit.evaluate(async () => {
        await navigator.serviceWorker.ready;
        if (navigator.serviceWorker.controller === null) {
          await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r));
        }
      });
      await visit.close();
      const again = await slowPage(context);
      repeat.push(await firstFrame(again, url));
      await context.close();
      console.log(`round ${round + 1}: first visit ${first[round].toFixed(0)} ms, ` +
                  `repeat visit ${repeat[round].toFixed(0)} ms`);
    }
    console.log(`median of ${rounds}: first visit ${median(first).toFixed(0)} ms, ` +
                `repeat visit ${median(repeat).toFixed(0)} ms`);
  } finally {
    await browser.close();
    server.close();
  }
})();
